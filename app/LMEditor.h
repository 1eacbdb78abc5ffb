// TForm1: the main window. Editor and browser pages, the status bar, the
// main and popup menus, and the steps that start and stop the program.
#pragma once

#include "markup/HtmlColor.h"
#include "platform/SiteAddresses.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class TBrowserPage;
struct TDocumentResult;
class TFindReplaceDialog;
class TMemo;
class TPageDocument;
class TPageKeeper;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(const SiteAddresses &addresses, QWidget *parent = nullptr);
    ~TForm1() override;

    TMemo *Memo1 = nullptr;

    // Writes the settings file; throws Failure when the platform refuses.
    // Runs once, from the destructor, after the browser has stopped.
    void FormDestroy();
    // How long after a change of geometry, toggles or font they are written.
    static constexpr int SettingsDelayMs = 1000;

    const SiteAddresses &Addresses() const { return m_addresses; }

    // The page being edited: its name, modified state, loading and saving.
    TPageDocument &Document() const { return *m_document; }
    TPageKeeper &Keeper() const { return *m_keeper; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // The open and save dialogs: the chosen full path, or empty when the
    // user cancels. Virtual so that tests can answer them.
    virtual QString AskOpenFileName();
    virtual QString AskSaveFileName();

private slots:
    void SettingsTimerTimeout();
    // Файл
    void new1Click();
    void N41Click();
    void open1Click();
    void save1Click();
    void saveas1Click();
    void N25Click();
    void close1Click();
    // Правка
    void undo1Click();
    void cut1Click();
    void copy1Click();
    void paste1Click();
    void delete1Click();
    void find1Click();
    void findnext1Click();
    void replace1Click();
    void N5Click();
    void clear1Click();
    void selectall1Click();
    void N33Click();
    // Вставка
    void N1Click();
    void N11Click();
    void N13Click();
    void N14Click();
    void N4Click();
    void N6Click();
    void N7Click();
    void N16Click();
    void N2Click();
    void N40Click();
    void N32Click();
    // Установки
    void N3Click();
    void WordWrap1Click();
    void readonly1Click();
    void browser1Click();
    void visstbar1Click();
    void N39Click();
    // Помощь
    void KestrinSoftWare1Click();
    void Lumeridge1Click();
    void N36Click();
    void about1Click();

    void DocumentFileNameChanged();
    void Memo1CaretMoved(int line, int column);

private:
    void CreateControls();
    void CreateMenus();
    void ReadSettings();
    void ApplyDisplayFlags();
    // Document commands (LMEditorDocument.cpp). Each returns false when the
    // user cancelled or the file could not be written (the failure shown).
    bool MaybeSave();
    bool SaveDocument();
    bool SaveDocumentAs();
    bool ShowResult(const TDocumentResult &result);
    // Puts a dialog's construct in place of the selection; nothing when the
    // dialog was cancelled.
    void InsertConstruct(const std::optional<QString> &construct);

    SiteAddresses m_addresses;
    TPageDocument *m_document = nullptr;
    TPageKeeper *m_keeper = nullptr;
    // Writes the settings file a moment after the user changed something.
    QTimer m_settingsTimer;
    bool m_settingsFailureShown = false;
    TColor m_lastTextColor = clBlack;
    bool m_browserStartApplied = false;
    // Disabled while the page is read-only (CreateMenus).
    QList<QAction *> m_textCommands;

public:
    // Controls, named as on the form.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QListWidget *KeywordList = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 4> StatusPanels{};
    QMenu *PopupMenu1 = nullptr;
    TBrowserPage *BrowserPage1 = nullptr; // on TabSheet3
    // The find and the replace dialog, bound to the memo.
    TFindReplaceDialog *JvFindReplace1 = nullptr;
    TFindReplaceDialog *JvFindReplace2 = nullptr;

    // Main menu items.
    QAction *new1 = nullptr, *N41 = nullptr, *open1 = nullptr, *save1 = nullptr, *saveas1 = nullptr,
            *N25 = nullptr, *close1 = nullptr;
    QAction *undo1 = nullptr, *cut1 = nullptr, *copy1 = nullptr, *paste1 = nullptr, *delete1 = nullptr,
            *find1 = nullptr, *findnext1 = nullptr, *replace1 = nullptr, *N5 = nullptr, *clear1 = nullptr,
            *selectall1 = nullptr, *N34 = nullptr;
    QAction *N1 = nullptr, *N11 = nullptr, *N13 = nullptr, *N14 = nullptr, *N4 = nullptr, *N6 = nullptr,
            *N7 = nullptr, *N16 = nullptr, *N2 = nullptr, *N40 = nullptr, *N32 = nullptr;
    QAction *N3 = nullptr, *WordWrap1 = nullptr, *readonly1 = nullptr, *browser1 = nullptr,
            *visstbar1 = nullptr, *N39 = nullptr;
    QAction *KestrinSoftWare1 = nullptr, *Lumeridge1 = nullptr, *N36 = nullptr, *about1 = nullptr;
    // Popup menu items.
    QAction *N17 = nullptr, *N18 = nullptr, *N20 = nullptr, *N21 = nullptr, *N33 = nullptr, *N28 = nullptr,
            *N30 = nullptr, *N24 = nullptr;
    QMenu *N31 = nullptr;
};

// TForm1: the main window. Editor and browser pages, the status bar, the
// main and popup menus, and the steps that start and stop the program.
#pragma once

#include "markup/HtmlColor.h"
#include "platform/SiteAddresses.h"

#include <QMainWindow>
#include <QTimer>

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class TBrowserPage;
struct TDocumentResult;
class TEncodingBar;
class TFindReplaceDialog;
class QSplitter;
class TMarkupChecker;
class TMemo;
class TPagePreviewPane;
class TPageDocument;
class TPageKeeper;
class TRecentFiles;
class TSpellMarker;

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
    // The pages last opened or saved, shown under "Последние файлы".
    TRecentFiles &RecentFiles() const { return *m_recentFiles; }

    // The files named on the command line: the first is opened once the
    // window is shown (an absent one becomes a new page of that name), the
    // others are named in a message, since the editor holds one page.
    void SetStartFiles(const QStringList &paths);

    // Answers the open and save dialogs instead of showing them (tests and
    // benchmarks): the chosen full path, empty for a cancelled dialog, or
    // nothing to show the real dialog after all.
    enum class FileDialogKind { Open, Save };
    using FileDialogAnswer = std::function<std::optional<QString>(FileDialogKind)>;
    void SetFileDialogAnswer(FileDialogAnswer answer) { m_fileDialogAnswer = std::move(answer); }

    // Spelling (LMEditorSpelling.cpp). The dictionaries are looked for in
    // folders (the system's by default; tests point it at their own); set
    // them before the memo first shows a word, when the check starts loading.
    void SetDictionaryFolders(const QStringList &folders);
    TSpellMarker *SpellMarker() const { return m_spelling.get(); }
    // Puts the spelling items for the word at a document position at the top
    // of the popup menu, when the word is misspelt; RemovePopupSpelling()
    // takes them out again. The popup does both around its show.
    void PreparePopupSpelling(int position);
    void RemovePopupSpelling();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Local files dropped anywhere on the window open; the memo leaves them
    // to the window and takes dropped text itself.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The open and save dialogs (or the answer set in their place): the
    // chosen full path, or empty when the user cancels.
    QString AskOpenFileName();
    QString AskSaveFileName();

private slots:
    void SettingsTimerTimeout();
    // Файл
    void new1Click();
    void N41Click();
    void open1Click();
    void save1Click();
    void saveas1Click();
    void clearrecent1Click();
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
    void nexterror1Click();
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
    void checkmarkup1Click();
    void preview1Click();
    void N39Click();
    void spelling1Click();
    // Помощь
    void KestrinSoftWare1Click();
    void Lumeridge1Click();
    void N36Click();
    void about1Click();

    void DocumentFileNameChanged();
    void DocumentLoaded(const QString &fileName);
    void DocumentSaved(const QString &fileName);
    void RecentFilesChanged();
    void OpenStartFiles();
    void EncodingBar1ReinterpretRequested();
    void Memo1CaretMoved(int line, int column);
    void Memo1ContextMenu(const QPoint &pos);
    // Popup menu, spelling
    void adddict1Click();
    void skipword1Click();
    void SpellMarkerLoaded();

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
    // Loads the page file at path into the memo, the failure shown.
    bool LoadPage(const QString &path);
    // Opens the page file at path, after the save question (LMEditorFiles.cpp).
    bool OpenPage(const QString &path);
    // Opens the first of paths; names the others in a message.
    void OpenFiles(const QStringList &paths);
    // Names the files after the first in a message, when there are any.
    void TellNotOpened(const QStringList &paths);
    void OpenRecentFile(const QString &path);
    // The folder the open dialog starts in, and save as for an untitled page.
    QString StartFolder() const;
    // Puts a dialog's construct in place of the selection; nothing when the
    // dialog was cancelled.
    void InsertConstruct(const std::optional<QString> &construct);
    void ShowSpellingAvailability();
    void ApplySpelling();
    void ReplacePopupWord(const QString &replacement);

    SiteAddresses m_addresses;
    TPageDocument *m_document = nullptr;
    TPageKeeper *m_keeper = nullptr;
    FileDialogAnswer m_fileDialogAnswer;
    // Writes the settings file a moment after the user changed something.
    QTimer m_settingsTimer;
    bool m_settingsFailureShown = false;
    TRecentFiles *m_recentFiles = nullptr;
    QString m_lastFolder;
    QStringList m_startFiles;
    TColor m_lastTextColor = clBlack;
    bool m_browserStartApplied = false;
    std::unique_ptr<TSpellMarker> m_spelling; // goes before the memo
    QStringList m_dictionaryFolders;
    bool m_spellingWanted = true; // the user's choice, kept while no dictionary is there
    int m_popupWordStart = -1;
    QString m_popupWord;
    std::vector<std::unique_ptr<QAction>> m_popupSuggestions; // and their separator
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
    TEncodingBar *EncodingBar1 = nullptr; // on TabSheet2, above the memo
    // Underlines markup problems in Memo1 as the user types.
    TMarkupChecker *MarkupChecker1 = nullptr;
    // The memo and, beside it when "Предпросмотр страницы" is checked, the
    // page preview.
    QSplitter *Splitter1 = nullptr;
    TPagePreviewPane *PreviewPane1 = nullptr;
    // The find and the replace dialog, bound to the memo.
    TFindReplaceDialog *JvFindReplace1 = nullptr;
    TFindReplaceDialog *JvFindReplace2 = nullptr;

    // Main menu items.
    QAction *new1 = nullptr, *N41 = nullptr, *open1 = nullptr, *save1 = nullptr, *saveas1 = nullptr,
            *N25 = nullptr, *close1 = nullptr;
    // "Последние файлы": an item per page (RecentFilesChanged makes them),
    // then "Очистить список".
    QMenu *recent1 = nullptr;
    QAction *clearrecent1 = nullptr;
    QAction *undo1 = nullptr, *cut1 = nullptr, *copy1 = nullptr, *paste1 = nullptr, *delete1 = nullptr,
            *find1 = nullptr, *findnext1 = nullptr, *replace1 = nullptr, *N5 = nullptr, *clear1 = nullptr,
            *selectall1 = nullptr, *N34 = nullptr, *nexterror1 = nullptr;
    QAction *N1 = nullptr, *N11 = nullptr, *N13 = nullptr, *N14 = nullptr, *N4 = nullptr, *N6 = nullptr, *N7 = nullptr,
            *N16 = nullptr, *N2 = nullptr, *N40 = nullptr, *N32 = nullptr;
    QAction *N3 = nullptr, *WordWrap1 = nullptr, *readonly1 = nullptr, *browser1 = nullptr, *visstbar1 = nullptr,
            *checkmarkup1 = nullptr, *preview1 = nullptr, *N39 = nullptr;
    QAction *spelling1 = nullptr;
    QAction *KestrinSoftWare1 = nullptr, *Lumeridge1 = nullptr, *N36 = nullptr, *about1 = nullptr;
    // Popup menu items.
    QAction *N17 = nullptr, *N18 = nullptr, *N20 = nullptr, *N21 = nullptr, *N33 = nullptr, *N28 = nullptr,
            *N30 = nullptr, *N24 = nullptr;
    QMenu *N31 = nullptr;
    // On a misspelt word, above the suggestions' separator.
    QAction *adddict1 = nullptr, *skipword1 = nullptr;
    // The suggestions of the popup being shown, in order.
    QList<QAction *> SuggestionItems() const;
};

#include "app/LMEditor.h"

#include "app/EncodingBar.h"
#include "app/Globals.h"
#include "app/PageDocument.h"
#include "app/PageKeeper.h"
#include "app/SettingsFile.h"
#include "browser/BrowserPage.h"
#include "core/RecentFiles.h"
#include "editor/FindReplace.h"
#include "editor/MarkupChecker.h"
#include "editor/Memo.h"
#include "editor/PageText.h"
#include "editor/SpellMarker.h"
#include "markup/MarkupLexer.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"
#include "platform/Failure.h"
#include "platform/Fonts.h"
#include "platform/ProductFolders.h"
#include "platform/ThemeIcon.h"
#include "preview/PagePreviewPane.h"
#include "spell/SpellChecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "Lucida Console" is missing on most Linux machines and fontconfig would
// then pick a proportional font; DejaVu Sans Mono keeps the fallback
// monospace. The first family stays the name the user chose.
QFont MemoFont(const QString &name, int pointSize)
{
    QFont font;
    font.setFamilies({name, QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(pointSize > 0 ? pointSize : EditorSettings{}.fontSize);
    return font;
}

// A status bar panel of a fixed width that still lets the window be made
// narrower than all panels together: the panels are cut, not the window.
class StatusPanel : public QLabel
{
public:
    StatusPanel(int width, Qt::Alignment alignment, QWidget *parent) : QLabel(parent), m_width(width)
    {
        setMaximumWidth(width);
        setAlignment(alignment | Qt::AlignVCenter);
    }
    QSize sizeHint() const override { return {m_width, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int m_width;
};

// A caret panel keeps its width (a new width lays the whole bar out again)
// until its number does not fit: the line numbers of a page of a hundred
// thousand lines would show cut.
void ShowNumber(QLabel *panel, int number)
{
    const QString text = QString::number(number);
    // Digits are as wide as each other in the usual fonts: a number of as
    // many digits as the last fits as it did, unmeasured (a key changes one).
    const bool sameLength = text.size() == panel->text().size();
    panel->setText(text);
    if (sameLength)
        return;
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 4;
    if (needed > panel->width())
        panel->setFixedWidth(needed);
}

} // namespace

TForm1::TForm1(const SiteAddresses &addresses, QWidget *parent)
    : QMainWindow(parent), m_addresses(addresses), m_recentFiles(new TRecentFiles(MaxRecentFiles, this)),
      m_dictionaryFolders(SystemDictionaryFolders())
{
    setFont(TahomaFont(11));
    resize(694, 544);
    setAcceptDrops(true);
    CreateControls();
    CreateMenus();

    // Creation step.
    ProductFolders::Prepare();
    m_document = new TPageDocument(Memo1->document(), this);
    connect(m_document, &TPageDocument::FileNameChanged, this, &TForm1::DocumentFileNameChanged);
    connect(m_document, &TPageDocument::Loaded, this, &TForm1::DocumentLoaded);
    connect(m_document, &TPageDocument::Saved, this, &TForm1::DocumentSaved);
    connect(m_document, &TPageDocument::TextReplaced, TPageText::Of(Memo1->document()), &TPageText::Adopt);
    connect(m_recentFiles, &TRecentFiles::Changed, this, &TForm1::RecentFilesChanged);
    connect(EncodingBar1, &TEncodingBar::ReinterpretRequested, this,
            [this] { RunCommand([this] { EncodingBar1ReinterpretRequested(); }); });
    m_keeper = new TPageKeeper(*m_document, this, TRecoveryStore::DefaultFolder(), this);
    DocumentFileNameChanged();
    JvFindReplace1 = new TFindReplaceDialog(Memo1, TFindReplaceDialog::Kind::Find, this);
    JvFindReplace2 = new TFindReplaceDialog(Memo1, TFindReplaceDialog::Kind::Replace, this);
    PageControl1->setCurrentWidget(TabSheet2);
    connect(Memo1, &TMemo::CaretMoved, this, &TForm1::Memo1CaretMoved);
    Memo1->CaretPositionReport();
    // Shown at once, loaded when the engine starts (the start-page rule).
    BrowserPage1->Navigate(QUrl(m_addresses.site));
    ReadSettings();
    // Typing goes to the page from the start, not to the tab strip.
    Memo1->setFocus();

    // What the user changes is written soon after, not only at exit, so a
    // crash loses none of it.
    m_settingsTimer.setSingleShot(true);
    m_settingsTimer.setInterval(SettingsDelayMs);
    connect(&m_settingsTimer, &QTimer::timeout, this, &TForm1::SettingsTimerTimeout);
    for (QAction *action : {WordWrap1, readonly1, browser1, visstbar1, N3})
        connect(action, &QAction::triggered, &m_settingsTimer, qOverload<>(&QTimer::start));
    connect(m_recentFiles, &TRecentFiles::Changed, &m_settingsTimer, qOverload<>(&QTimer::start));
}

TForm1::~TForm1()
{
    BrowserPage1->Stop();
    // The close path: a settings file that cannot be written is reported,
    // and the program still ends.
    RunCommand([this] { FormDestroy(); });
}

void TForm1::CreateControls()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(true);
    setCentralWidget(PageControl1);

    TabSheet1 = new QWidget;
    KeywordList = new QListWidget(TabSheet1);
    for (QStringView keyword : MarkupKeywords)
        KeywordList->addItem(keyword.toString());
    (new QVBoxLayout(TabSheet1))->addWidget(KeywordList);

    TabSheet2 = new QWidget;
    Memo1 = new TMemo(TabSheet2);
    Memo1->setFont(MemoFont(EditorSettings{}.fontName, EditorSettings{}.fontSize));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    MarkupChecker1 = new TMarkupChecker(Memo1, this);
    Splitter1 = new QSplitter(Qt::Horizontal, TabSheet2);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Memo1);
    PreviewPane1 = new TPagePreviewPane(Memo1, m_addresses.site);
    PreviewPane1->hide();
    Splitter1->addWidget(PreviewPane1);
    auto *editorLayout = new QVBoxLayout(TabSheet2);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    EncodingBar1 = new TEncodingBar(TabSheet2);
    editorLayout->addWidget(EncodingBar1);
    editorLayout->addWidget(Splitter1);
    m_spelling = std::make_unique<TSpellMarker>(Memo1);
    connect(m_spelling.get(), &TSpellMarker::Loaded, this, &TForm1::SpellMarkerLoaded);

    TabSheet3 = new QWidget;
    auto *browserLayout = new QVBoxLayout(TabSheet3);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    BrowserPage1 = new TBrowserPage(m_addresses, TabSheet3);
    browserLayout->addWidget(BrowserPage1);

    PageControl1->addTab(TabSheet1, QStringLiteral("Синтаксис"));
    PageControl1->addTab(TabSheet2, ThemeIcon(QStringLiteral("accessories-text-editor"), QStyle::SP_FileIcon),
                         QStringLiteral(" Редактор "));
    PageControl1->addTab(TabSheet3, ThemeIcon(QStringLiteral("web-browser"), QStyle::SP_DriveNetIcon),
                         QStringLiteral(" Браузер "));
    // The keyword page is never shown; disabled, Ctrl+Tab passes it over too.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet1), false);
    PageControl1->setTabEnabled(PageControl1->indexOf(TabSheet1), false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    const std::array<std::pair<int, Qt::Alignment>, 4> panels = {{
        {450, Qt::AlignLeft},
        {30, Qt::AlignHCenter},
        {30, Qt::AlignHCenter},
        {50, Qt::AlignRight},
    }};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        StatusPanels[i] = new StatusPanel(panels[i].first, panels[i].second, StatusBar1);
        StatusBar1->addWidget(StatusPanels[i]);
    }
    // The caret's panels get new text on every key. A label whose size may
    // change asks for a new layout of the status bar with each new text, and
    // the bar then lays out and paints all of its panels again: these two
    // keep the size the bar has just given them (its height is fixed).
    for (QLabel *panel : {StatusPanels[1], StatusPanels[2]})
        panel->setFixedSize(panel->sizeHint().width(), panel->height());
    setStatusBar(StatusBar1);
}

void TForm1::CreateMenus()
{
    const auto item = [this](QMenu *menu, QAction *&action, const QString &caption, const QKeySequence &shortcut,
                             void (TForm1::*slot)(), const QIcon &icon = {}) {
        action = menu->addAction(icon, caption);
        action->setShortcut(shortcut);
        // Every command's failures are shown where it runs.
        connect(action, &QAction::triggered, this, [this, slot] { RunCommand([this, slot] { (this->*slot)(); }); });
    };
    const auto check = [&item](QMenu *menu, QAction *&action, const QString &caption, bool checked,
                               void (TForm1::*slot)()) {
        item(menu, action, caption, {}, slot);
        action->setCheckable(true);
        action->setChecked(checked);
    };
    using S = QStyle;

    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    item(file, new1, QStringLiteral("Создать страницу"), QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::new1Click,
         ThemeIcon(QStringLiteral("document-new"), S::SP_FileIcon));
    item(file, N41, QStringLiteral("Создать ник..."), {}, &TForm1::N41Click);
    item(file, open1, QStringLiteral("Открыть"), QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::open1Click,
         ThemeIcon(QStringLiteral("document-open"), S::SP_DialogOpenButton));
    item(file, save1, QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::save1Click,
         ThemeIcon(QStringLiteral("document-save"), S::SP_DialogSaveButton));
    item(file, saveas1, QStringLiteral("Сохранить как..."), {}, &TForm1::saveas1Click,
         ThemeIcon(QStringLiteral("document-save-as"), S::SP_DialogSaveButton));
    recent1 = file->addMenu(QIcon::fromTheme(QStringLiteral("document-open-recent")), QStringLiteral("Последние файлы"));
    item(recent1, clearrecent1, QStringLiteral("Очистить список"), {}, &TForm1::clearrecent1Click,
         QIcon::fromTheme(QStringLiteral("edit-clear-history")));
    file->addSeparator();
    item(file, N25, QStringLiteral("Преобразовать..."), QKeySequence(Qt::Key_F2), &TForm1::N25Click);
    file->addSeparator();
    item(file, close1, QStringLiteral("Выход"), QKeySequence(Qt::ALT | Qt::Key_F4), &TForm1::close1Click,
         ThemeIcon(QStringLiteral("application-exit"), S::SP_DialogCloseButton));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("Правка"));
    item(edit, undo1, QStringLiteral("Отменить"), QKeySequence(Qt::CTRL | Qt::Key_Z), &TForm1::undo1Click,
         ThemeIcon(QStringLiteral("edit-undo"), S::SP_ArrowBack));
    edit->addSeparator();
    item(edit, cut1, QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X), &TForm1::cut1Click,
         QIcon::fromTheme(QStringLiteral("edit-cut")));
    item(edit, copy1, QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), &TForm1::copy1Click,
         QIcon::fromTheme(QStringLiteral("edit-copy")));
    item(edit, paste1, QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::paste1Click,
         QIcon::fromTheme(QStringLiteral("edit-paste")));
    item(edit, delete1, QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::delete1Click,
         ThemeIcon(QStringLiteral("edit-delete"), S::SP_TrashIcon));
    edit->addSeparator();
    // Alt+F belongs to "Найти..." alone: Qt fires neither of two actions that
    // share a shortcut, and find, the first in menu order, is the one meant.
    item(edit, find1, QStringLiteral("Найти..."), QKeySequence(Qt::ALT | Qt::Key_F), &TForm1::find1Click,
         QIcon::fromTheme(QStringLiteral("edit-find")));
    item(edit, findnext1, QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), &TForm1::findnext1Click);
    item(edit, replace1, QStringLiteral("Заменить..."), QKeySequence(Qt::ALT | Qt::Key_R), &TForm1::replace1Click,
         QIcon::fromTheme(QStringLiteral("edit-find-replace")));
    edit->addSeparator();
    item(edit, N5, QStringLiteral("Копировать весь текст в буфер"), {}, &TForm1::N5Click);
    item(edit, clear1, QStringLiteral("Очистить"), {}, &TForm1::clear1Click,
         QIcon::fromTheme(QStringLiteral("edit-clear")));
    item(edit, selectall1, QStringLiteral("Выделить все"), QKeySequence(Qt::CTRL | Qt::Key_A), &TForm1::selectall1Click,
         QIcon::fromTheme(QStringLiteral("edit-select-all")));
    edit->addSeparator();
    item(edit, N34, QStringLiteral("Обновить"), QKeySequence(Qt::Key_F4), &TForm1::N33Click,
         ThemeIcon(QStringLiteral("view-refresh"), S::SP_BrowserReload));
    edit->addSeparator();
    item(edit, nexterror1, QStringLiteral("Следующая ошибка разметки"), QKeySequence(Qt::Key_F8),
         &TForm1::nexterror1Click);

    QMenu *insert = menuBar()->addMenu(QStringLiteral("Вставка"));
    item(insert, N1, QStringLiteral("Ссылка..."), QKeySequence(Qt::CTRL | Qt::Key_L), &TForm1::N1Click,
         QIcon::fromTheme(QStringLiteral("insert-link")));
    item(insert, N11, QStringLiteral("Ссылка на пользователя..."), QKeySequence(Qt::CTRL | Qt::Key_U),
         &TForm1::N11Click);
    item(insert, N13, QStringLiteral("Ссылка на рубрику..."), QKeySequence(Qt::CTRL | Qt::Key_R), &TForm1::N13Click);
    item(insert, N14, QStringLiteral("Ссылка на файл..."), QKeySequence(Qt::CTRL | Qt::Key_F), &TForm1::N14Click);
    insert->addSeparator();
    item(insert, N4, QStringLiteral("Рисунок..."), QKeySequence(Qt::CTRL | Qt::Key_I), &TForm1::N4Click,
         QIcon::fromTheme(QStringLiteral("insert-image")));
    item(insert, N6, QStringLiteral("Рисунок с размерами..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I),
         &TForm1::N6Click);
    item(insert, N7, QStringLiteral("Рисунок-ссылка..."), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),
         &TForm1::N7Click);
    insert->addSeparator();
    item(insert, N16, QStringLiteral("Бегущая строка..."), {}, &TForm1::N16Click);
    item(insert, N2, QStringLiteral("Обрыв строки"), QKeySequence(Qt::CTRL | Qt::Key_Return), &TForm1::N2Click);
    N2->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    item(insert, N40, QStringLiteral("Горизонтальный разделитель"), {}, &TForm1::N40Click);
    item(insert, N32, QStringLiteral("Цвет..."), {}, &TForm1::N32Click,
         QIcon::fromTheme(QStringLiteral("color-picker")));

    QMenu *settings = menuBar()->addMenu(QStringLiteral("Установки"));
    item(settings, N3, QStringLiteral("Шрифт..."), {}, &TForm1::N3Click,
         QIcon::fromTheme(QStringLiteral("preferences-desktop-font")));
    check(settings, WordWrap1, QStringLiteral("Перенос по словам"), true, &TForm1::WordWrap1Click);
    check(settings, readonly1, QStringLiteral("Только чтение"), false, &TForm1::readonly1Click);
    settings->addSeparator();
    check(settings, browser1, QStringLiteral("Браузер"), true, &TForm1::browser1Click);
    check(settings, visstbar1, QStringLiteral("Строка состояния"), true, &TForm1::visstbar1Click);
    check(settings, checkmarkup1, QStringLiteral("Проверять разметку"), true, &TForm1::checkmarkup1Click);
    check(settings, preview1, QStringLiteral("Предпросмотр страницы"), false, &TForm1::preview1Click);
    preview1->setShortcut(QKeySequence(Qt::Key_F5));
    settings->addSeparator();
    item(settings, N39, QStringLiteral("Настройки..."), {}, &TForm1::N39Click,
         QIcon::fromTheme(QStringLiteral("preferences-system")));
    // Last, so that the items above keep their places.
    settings->addSeparator();
    check(settings, spelling1, QStringLiteral("Проверка орфографии"), true, &TForm1::spelling1Click);
    spelling1->setShortcut(QKeySequence(Qt::Key_F7));
    // The disabled item says which dictionaries to install.
    settings->setToolTipsVisible(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Помощь"));
    item(help, KestrinSoftWare1, QStringLiteral("Kestrin SoftWare"), {}, &TForm1::KestrinSoftWare1Click);
    item(help, Lumeridge1, QStringLiteral("Lumeridge"), {}, &TForm1::Lumeridge1Click);
    item(help, N36, QStringLiteral("Домашняя страница"), {}, &TForm1::N36Click,
         QIcon::fromTheme(QStringLiteral("go-home")));
    help->addSeparator();
    item(help, about1, QStringLiteral("О программе"), QKeySequence(Qt::Key_F1), &TForm1::about1Click,
         QIcon::fromTheme(QStringLiteral("help-about")));

    // The memo's popup menu: no shortcuts, the same commands as the main menu.
    PopupMenu1 = new QMenu(this);
    item(PopupMenu1, N17, cut1->text(), {}, &TForm1::cut1Click, cut1->icon());
    item(PopupMenu1, N18, copy1->text(), {}, &TForm1::copy1Click, copy1->icon());
    item(PopupMenu1, N20, paste1->text(), {}, &TForm1::paste1Click, paste1->icon());
    PopupMenu1->addSeparator();
    item(PopupMenu1, N21, find1->text(), {}, &TForm1::find1Click, find1->icon());
    PopupMenu1->addSeparator();
    item(PopupMenu1, N33, N34->text(), {}, &TForm1::N33Click, N34->icon());
    N31 = PopupMenu1->addMenu(QStringLiteral("Использовать"));
    item(N31, N28, QStringLiteral("Как ссылку"), {}, &TForm1::N1Click);
    item(N31, N30, QStringLiteral("Как текст бегущей строки"), {}, &TForm1::N16Click);
    PopupMenu1->addSeparator();
    item(PopupMenu1, N24, undo1->text(), {}, &TForm1::undo1Click, undo1->icon());
    // Shown above the other items on a misspelt word only.
    adddict1 = new QAction(QStringLiteral("Добавить в словарь"), this);
    connect(adddict1, &QAction::triggered, this, [this] { RunCommand([this] { adddict1Click(); }); });
    skipword1 = new QAction(QStringLiteral("Пропустить"), this);
    connect(skipword1, &QAction::triggered, this, [this] { RunCommand([this] { skipword1Click(); }); });
    connect(Memo1, &QWidget::customContextMenuRequested, this, &TForm1::Memo1ContextMenu);

    // The commands that change the text, which read-only mode disables: every
    // insertion command, and the edit commands that change the page. A new
    // command that changes the text joins them here.
    for (QMenu *menu : {insert, N31})
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                m_textCommands << action;
    m_textCommands << undo1 << cut1 << paste1 << delete1 << clear1 << N17 << N20 << N24;
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The start-page rule belongs to the first show only: a window restored
    // from the task bar must not stop a page the user is loading.
    if (!m_browserStartApplied) {
        m_browserStartApplied = true;
        BrowserPage1->ApplyStartPageRule();
        // The page asked for on the command line first, then what a run
        // that ended without saving left (offered over it).
        QTimer::singleShot(0, this, &TForm1::OpenStartFiles);
        // Once the window is up: what a run that ended without saving left.
        QTimer::singleShot(0, m_keeper, &TPageKeeper::OfferRecovery);
    }
}

// Coming back to the window is when a change made on disk meanwhile is seen.
void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, m_keeper, &TPageKeeper::CheckDisk);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!MaybeSave()) {
        event->ignore();
        return;
    }
    event->accept();
    QApplication::quit();
}

void TForm1::Memo1CaretMoved(int line, int column)
{
    // A message of the last command (a markup problem) belongs to where the
    // caret was.
    StatusBar1->clearMessage();
    ShowNumber(StatusPanels[1], line);
    ShowNumber(StatusPanels[2], column);
}

void TForm1::close1Click()
{
    close();
}

// Display toggles.

void TForm1::WordWrap1Click()
{
    Memo1->SetWordWrap(!Memo1->WordWrap());
    WordWrap1->setChecked(Memo1->WordWrap());
}

void TForm1::readonly1Click()
{
    Memo1->setReadOnly(readonly1->isChecked());
    for (QAction *action : std::as_const(m_textCommands))
        action->setEnabled(!readonly1->isChecked());
}

void TForm1::browser1Click()
{
    const bool visible = browser1->isChecked();
    PageControl1->tabBar()->setVisible(visible);
    // Without the tab strip the browser page must not be reachable by the
    // keyboard either (QTabWidget switches pages with Ctrl+Tab, hidden or not).
    const int browserTab = PageControl1->indexOf(TabSheet3);
    PageControl1->setTabVisible(browserTab, visible);
    PageControl1->setTabEnabled(browserTab, visible);
    PageControl1->setCurrentWidget(TabSheet2);
}

void TForm1::visstbar1Click()
{
    StatusBar1->setVisible(visstbar1->isChecked());
}

void TForm1::N3Click()
{
    // The dialog opens on the font the memo really shows: a missing "Lucida
    // Console" is shown by its monospace fallback, and the dialog would
    // otherwise offer its own default family.
    const QFont current = Memo1->font();
    const QFontInfo shown(current);
    QFont start = current;
    start.setFamilies({shown.family()});
    // Without the style's own name the dialog may select another style of
    // the family (an oblique one), and OK would switch to it.
    start.setStyleName(shown.styleName());
    bool accepted = false;
    const QFont font = QFontDialog::getFont(&accepted, start, this);
    const QFontInfo chosen(font);
    const bool changed = chosen.family() != shown.family() || chosen.pointSize() != shown.pointSize() ||
                         chosen.bold() != shown.bold() || chosen.italic() != shown.italic() ||
                         font.underline() != current.underline() || font.strikeOut() != current.strikeOut();
    // OK without a change keeps the font as it was, the name the user chose
    // included.
    if (accepted && changed)
        Memo1->setFont(font);
}

// Settings file.

void TForm1::ReadSettings()
{
    const EditorSettings s = SettingsFile::Read(ProductFolders::SettingsFile());

    // The file's values are already in their limits; the window must also
    // not be larger than all screens together.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const int width = std::min(s.width, std::max(120, desktop.width()));
    const int height = std::min(s.height, std::max(90, desktop.height()));
    move(s.left, s.top);
    resize(width, height);
    // A position outside every screen (a monitor since removed) would put the
    // window out of reach: bring it onto the primary screen, keeping its size.
    const QRect frame(s.left, s.top, width, height);
    const auto screens = QGuiApplication::screens();
    const bool onSomeScreen = std::any_of(screens.begin(), screens.end(),
                                          [&](const QScreen *screen) { return screen->geometry().intersects(frame); });
    if (!onSomeScreen)
        move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());

    readonly1->setChecked(s.readOnly);
    visstbar1->setChecked(s.statusBar);
    WordWrap1->setChecked(s.wordWrap);
    browser1->setChecked(s.browser);
    checkmarkup1->setChecked(s.markupCheck);
    preview1->setChecked(s.preview);
    ApplyDisplayFlags();

    Memo1->setFont(MemoFont(s.fontName, s.fontSize));
    m_lastFolder = s.lastFolder;
    m_recentFiles->SetFiles(s.recentFiles);
    RecentFilesChanged();

    m_spellingWanted = s.spelling;
    ShowSpellingAvailability();
}

void TForm1::ApplyDisplayFlags()
{
    readonly1Click();
    visstbar1Click();
    Memo1->SetWordWrap(WordWrap1->isChecked());
    browser1Click();
    checkmarkup1Click();
    preview1Click();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_settingsTimer.interval() > 0)
        m_settingsTimer.start();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_settingsTimer.interval() > 0)
        m_settingsTimer.start();
}

// A write that fails while the program runs is reported once; the one at
// exit always is.
void TForm1::SettingsTimerTimeout()
{
    try {
        FormDestroy();
    } catch (const Failure &failure) {
        if (!m_settingsFailureShown) {
            m_settingsFailureShown = true;
            ShowErrorBox(failure.text());
        }
    }
}

void TForm1::FormDestroy()
{
    EditorSettings s;
    s.left = pos().x();
    s.top = pos().y();
    s.width = width();
    s.height = height();
    s.readOnly = readonly1->isChecked();
    s.statusBar = visstbar1->isChecked();
    s.wordWrap = WordWrap1->isChecked();
    s.browser = browser1->isChecked();
    s.markupCheck = checkmarkup1->isChecked();
    s.preview = preview1->isChecked();
    const QFont font = Memo1->font();
    s.fontName = font.families().value(0, font.family());
    s.fontSize = font.pointSize() > 0 ? font.pointSize() : EditorSettings{}.fontSize;
    s.lastFolder = m_lastFolder;
    s.recentFiles = m_recentFiles->Files();
    s.spelling = m_spellingWanted;
    SettingsFile::Write(ProductFolders::SettingsFile(), s);
}

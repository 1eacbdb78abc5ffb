#include "nick/NickForm.h"

#include "nick/NickColorButton.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/SystemColors.h"
#include "preview/WebView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr QSize ClientSize(321, 336);
constexpr QSize FrameSize(305, 61);
constexpr QSize BrowserSize(303, 59);

const QString PreviewMimeType = QStringLiteral("text/html;charset=windows-1251");

} // namespace

TNickF::TNickF(const QString &previewFile, QWidget *parent) : QDialog(parent), m_previewFile(previewFile)
{
    setWindowTitle(QStringLiteral("Создание ника"));
    setFont(TahomaFont(11));
    CreateControls();
}

void TNickF::CreateControls()
{
    Edit1 = new QLineEdit(QStringLiteral("User"), this);
    Memo1 = new QListWidget(this);
    Memo1->setSelectionMode(QAbstractItemView::SingleSelection);
    Memo1->addItem(QStringLiteral("User"));
    Button5 = new QPushButton(QStringLiteral("Добавить"), this);
    Button4 = new QPushButton(QStringLiteral("Удалить"), this);
    Button3 = new QPushButton(QStringLiteral("Вверх"), this);
    Button6 = new QPushButton(QStringLiteral("Вниз"), this);
    ColorText = new TNickColorButton(QStringLiteral("Текст"), clBlack, this);
    ColorBg = new TNickColorButton(QStringLiteral("Фон"), clWhite, this);
    ColorWB = new TNickColorButton(QStringLiteral("Фон браузера"), clWhite, this);
    Label1 = new QLabel(QStringLiteral("Просмотр:"), this);
    LabelPreview = new QLabel(QStringLiteral("User"), this);
    // Segment texts are the user's HTML, but this label shows them as typed.
    LabelPreview->setTextFormat(Qt::PlainText);
    LabelPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Shape1 = new QFrame(this);
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    Shape1->setFixedSize(FrameSize);
    Label2 = new QLabel(QStringLiteral("Таги:"), this);
    EditPreview = new QLineEdit(QStringLiteral("User:black:white;"), this);
    EditPreview->setReadOnly(true);
    // A line edit cuts its text to 32767 characters by default; a nick code
    // may be longer, and the counter and the copy must see all of it.
    EditPreview->setMaxLength(std::numeric_limits<int>::max());
    QPalette white = EditPreview->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    EditPreview->setPalette(white);
    LabelCount = new QLabel(QStringLiteral("17"), this);
    LabelCount->setToolTip(QStringLiteral("Длина ника"));
    LabelCount->setMinimumWidth(24);
    LabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button2 = new QPushButton(QStringLiteral("Скопировать"), this);
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {Button5, Button4, Button3, Button6})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(Memo1, 1);
    list->addLayout(buttons);
    auto *colors = new QHBoxLayout;
    for (TNickColorButton *button : {ColorText, ColorBg, ColorWB})
        colors->addWidget(button);
    auto *preview = new QHBoxLayout;
    preview->addWidget(Label1);
    preview->addWidget(LabelPreview, 1);
    auto *code = new QHBoxLayout;
    code->addWidget(Label2);
    code->addWidget(EditPreview, 1);
    code->addWidget(LabelCount);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button2);
    bottom->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(5);
    layout->addWidget(Edit1);
    layout->addLayout(list, 1);
    layout->addLayout(colors);
    layout->addLayout(preview);
    layout->addWidget(Shape1, 0, Qt::AlignHCenter);
    layout->addLayout(code);
    layout->addLayout(bottom);
    // The list takes what the other rows leave; the window grows only where
    // the fonts need more room than the classic layout had.
    setFixedSize(layout->minimumSize().expandedTo(ClientSize));

    connect(Memo1, &QListWidget::itemSelectionChanged, this, &TNickF::Memo1Click);
    connect(Edit1, &QLineEdit::textEdited, this, &TNickF::Edit1Change);
    connect(ColorText, &TNickColorButton::Change, this, &TNickF::ColorTextChange);
    connect(ColorBg, &TNickColorButton::Change, this, &TNickF::ColorBgChange);
    connect(ColorWB, &TNickColorButton::Change, this, &TNickF::ColorWBChange);
    connect(Button5, &QPushButton::clicked, this, &TNickF::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TNickF::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TNickF::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TNickF::Button6Click);
    connect(Button2, &QPushButton::clicked, this, &TNickF::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TNickF::Button1Click);
    connect(EditPreview, &QLineEdit::textChanged, this, &TNickF::EditPreviewChange);
}

void TNickF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from the minimised state is not a new showing.
    if (!event->spontaneous())
        FormShow();
}

void TNickF::FormShow()
{
    if (!WebBrowser1)
        CreatePreviewBrowser();
    Refresh();
}

void TNickF::CreatePreviewBrowser()
{
    // The page holds the user's own HTML: the preview view runs no script
    // and reaches no network.
    WebBrowser1 = new TWebView(TWebViewKind::Preview, Shape1);
    WebBrowser1->setGeometry(QRect(QPoint(1, 1), BrowserSize));
    WebBrowser1->show();
}

void TNickF::refreshNick()
{
    ShowSegments();
    EditPreview->setText(NickCode(m_nick.Segments()));
    LabelPreview->setText(NickPlainText(m_nick.Segments()));
    ShowPreview();
}

// The refresh of a command: a preview page that cannot be written is shown
// in the error box here, with everything else already up to date.
void TNickF::Refresh()
{
    RunCommand([this] { refreshNick(); });
}

void TNickF::ShowSegments()
{
    const QSignalBlocker blocker(Memo1);
    const TNickSegmentList &segments = m_nick.Segments();
    if (Memo1->count() > segments.size())
        Memo1->model()->removeRows(int(segments.size()), Memo1->count() - int(segments.size()));
    while (Memo1->count() < segments.size())
        Memo1->addItem(QString());
    for (int i = 0; i < Memo1->count(); ++i) {
        QListWidgetItem *item = Memo1->item(i);
        if (item->text() != segments.at(i).Text)
            item->setText(segments.at(i).Text);
    }
    if (m_nick.HasSelection()) {
        Memo1->setCurrentRow(m_nick.Selected(), QItemSelectionModel::ClearAndSelect);
    } else {
        Memo1->clearSelection();
        Memo1->setCurrentRow(-1);
    }
}

void TNickF::ShowPreview()
{
    const QByteArray page = EncodeNickPage(NickPageLines(m_nick.Segments(), m_bodyTag));
    WriteNickPage(m_previewFile, page);
    // The same bytes as the file, typed as HTML: a file named *.tmp would be
    // shown as plain text. The file's URL as base keeps relative links
    // resolving as for the file.
    if (WebBrowser1)
        WebBrowser1->setContent(page, PreviewMimeType, QUrl::fromLocalFile(m_previewFile));
}

void TNickF::Memo1Click()
{
    const QList<QListWidgetItem *> selected = Memo1->selectedItems();
    m_nick.Select(selected.isEmpty() ? -1 : Memo1->row(selected.first()));
    if (!m_nick.HasSelection())
        return;
    const TNickSegment &segment = m_nick.SelectedSegment();
    Edit1->setText(segment.Text);
    m_textToHtmlColor = HtmlToColor(segment.TextColor, m_textToHtmlColor);
    ColorText->SetColor(m_textToHtmlColor);
    m_bgToHtmlColor = HtmlToColor(segment.BgColor, m_bgToHtmlColor);
    ColorBg->SetColor(m_bgToHtmlColor);
}

void TNickF::Edit1Change()
{
    if (m_nick.SetSelectedText(Edit1->text()))
        Refresh();
}

void TNickF::ColorTextChange()
{
    m_textToHtmlColor = ColorText->Color();
    m_nick.SetSelectedTextColor(ColorToHtmlOnScreen(m_textToHtmlColor));
    Refresh();
}

void TNickF::ColorBgChange()
{
    m_bgToHtmlColor = ColorBg->Color();
    m_nick.SetSelectedBgColor(ColorToHtmlOnScreen(m_bgToHtmlColor));
    Refresh();
}

void TNickF::ColorWBChange()
{
    m_wbToHtmlColor = ColorWB->Color();
    m_bodyTag = NickBodyTag(ColorToHtmlOnScreen(m_wbToHtmlColor));
    Refresh();
}

void TNickF::Button5Click()
{
    m_nick.Add();
    // Edit1 and the focus first: if the page cannot be written, the new
    // segment is still ready for typing.
    Edit1->clear();
    Edit1->setFocus();
    Refresh();
}

void TNickF::Button4Click()
{
    if (m_nick.Delete())
        Refresh();
}

void TNickF::Button3Click()
{
    if (m_nick.Up())
        Refresh();
}

void TNickF::Button6Click()
{
    if (m_nick.Down())
        Refresh();
}

void TNickF::Button2Click()
{
    EditPreview->selectAll();
    EditPreview->copy();
    EditPreview->update();
}

void TNickF::Button1Click()
{
    close();
}

void TNickF::EditPreviewChange()
{
    LabelCount->setText(QString::number(NickCodeLength(EditPreview->text())));
}

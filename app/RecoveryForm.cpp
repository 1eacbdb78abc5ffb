/*
 * Implements two dialogs: a list of left-behind copies to restore, discard or keep, and a
 * side-by-side comparison of one copy with its file. The list's rows and m_copies share one index,
 * so an entry has to leave both together. Restoring lets the store take over the copy's file
 * before the dialog closes, and the caller then reads the result from Restored. Every way of
 * closing passes through done, which hands the remaining copies back to the store. The comparison
 * only reads: it finds the lines both texts share at the top and bottom and marks what lies
 * between.
 */
#include "app/RecoveryForm.h"

#include "app/PageDocument.h"
#include "markup/PageFile.h"
#include "platform/ApplicationTitle.h"
#include "platform/Fonts.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <limits>

namespace {

// The page file a copy was based on, as the editor would show it; empty with
// a reason when there is none to show.
struct DiskPage
{
    // An empty missing is what signals success, not a filled text: an empty file on disk gives two
    // empty strings and still counts as a page to compare with.
    QString text;
    QString missing;
};

DiskPage ReadDiskPage(const QString &path)
{
    if (path.isEmpty())
        return {{}, QStringLiteral("Страница не была сохранена в файл.")};
    const QFileInfo info(path);
    if (!info.exists())
        return {{}, QStringLiteral("Файла «%1» больше нет на диске.").arg(path)};
    // Only a regular file of a size the editor can hold is read: a device or
    // a pipe in its place would never end.
    if (!info.isFile() || info.size() >= std::numeric_limits<int>::max())
        return {{}, QStringLiteral("«%1» нельзя прочитать как страницу.").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    return {PageFileText(file.readAll()), {}};
}

// Marks the lines from first to last (inclusive, counted from 0) of a view.
void MarkLines(QPlainTextEdit *view, int first, int last)
{
    // An empty range is normal: it means this side lacks lines the other has. With A, B, C on disk
    // and A, X, B, C in the copy, one line matches at the start and two at the end, so the disk
    // range is 1 to 0 and the copy's is 1 to 1.
    if (first > last)
        return;
    QTextDocument *document = view->document();
    QTextCursor cursor(document->findBlockByNumber(first));
    const QTextBlock end = document->findBlockByNumber(last);
    // A block's length counts its paragraph separator, so one is taken off to end the selection
    // after the last character instead of at the start of the next line. A block "abc" at position
    // 10 has length 4, and the selection ends at 13.
    cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setBackground(QColor(255, 230, 160));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    view->setExtraSelections({mark});
    // A fresh cursor without a selection goes to the first marked line, because centerCursor
    // scrolls to wherever the view's own cursor is.
    view->setTextCursor(QTextCursor(document->findBlockByNumber(first)));
    view->centerCursor();
}

QString LineRange(int first, int last)
{
    if (first > last)
        return QStringLiteral("ни одной строки");
    if (first == last)
        return QStringLiteral("строка %1").arg(first + 1);
    return QStringLiteral("строки %1–%2").arg(first + 1).arg(last + 1);
}

} // namespace

TRecoveryF::TRecoveryF(TRecoveryStore &store, std::vector<RecoveryCopy> copies, QWidget *parent)
    : QDialog(parent), m_store(store), m_copies(std::move(copies))
{
    setWindowTitle(QStringLiteral("Восстановление страниц"));
    setFont(TahomaFont(11));
    setMinimumSize(460, 240);

    Label1 = new QLabel(QStringLiteral("Программа была закрыта, не сохранив эти страницы. "
                                       "Выберите, что с ними сделать:"),
                        this);
    Label1->setWordWrap(true);
    ListCopies = new QListWidget(this);
    for (const RecoveryCopy &copy : m_copies)
        ListCopies->addItem(Describe(copy));
    Label1->setBuddy(ListCopies);

    ButtonRestore = new QPushButton(QStringLiteral("Восстановить"), this);
    ButtonRestore->setDefault(true);
    ButtonView = new QPushButton(QStringLiteral("Сравнить с файлом..."), this);
    ButtonDiscard = new QPushButton(QStringLiteral("Удалить"), this);
    ButtonLater = new QPushButton(QStringLiteral("Позже"), this);
    ButtonLater->setToolTip(QStringLiteral("Оставить копии до следующего запуска"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {ButtonRestore, ButtonView, ButtonDiscard})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(ButtonLater);
    auto *body = new QHBoxLayout;
    body->addWidget(ListCopies, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(body, 1);

    connect(ButtonRestore, &QPushButton::clicked, this, &TRecoveryF::ButtonRestoreClick);
    connect(ButtonView, &QPushButton::clicked, this, &TRecoveryF::ButtonViewClick);
    connect(ButtonDiscard, &QPushButton::clicked, this, &TRecoveryF::ButtonDiscardClick);
    connect(ButtonLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListCopies, &QListWidget::currentRowChanged, this, &TRecoveryF::ListCopiesCurrentRowChanged);
    connect(ListCopies, &QListWidget::itemActivated, this, &TRecoveryF::ButtonRestoreClick);
    // Comes after the connections, so that selecting the first row already runs
    // ListCopiesCurrentRowChanged.
    ListCopies->setCurrentRow(0);
    ListCopies->setFocus();
}

QString TRecoveryF::Describe(const RecoveryCopy &copy)
{
    const QString name = copy.documentName.isEmpty() ? TPageDocument::UntitledName() : copy.documentName;
    return QStringLiteral("%1 — изменена %2, %3 симв.")
        .arg(name, copy.savedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
        .arg(copy.text.size());
}

// Null when no row is selected. The pointer leads into m_copies and is dead once an entry is
// erased, so callers must finish with it before that.
const RecoveryCopy *TRecoveryF::Current() const
{
    const int row = ListCopies->currentRow();
    return row >= 0 && size_t(row) < m_copies.size() ? &m_copies[size_t(row)] : nullptr;
}

void TRecoveryF::ListCopiesCurrentRowChanged()
{
    const bool any = Current() != nullptr;
    for (QPushButton *button : {ButtonRestore, ButtonView, ButtonDiscard})
        button->setEnabled(any);
}

void TRecoveryF::ButtonRestoreClick()
{
    const RecoveryCopy *copy = Current();
    if (!copy)
        return;
    // The file is moved before the dialog accepts. When that fails the dialog stays open with the
    // copy still listed and its lock still held, so the user can try again or choose something
    // else.
    if (!m_store.Adopt(*copy)) {
        QMessageBox::warning(this, ApplicationTitle(),
                             QStringLiteral("Не удалось восстановить «%1»: копию нельзя перенести.")
                                 .arg(ListCopies->currentItem()->text()));
        return;
    }
    // The stored path is still the one from before the move, where no file is left now; done
    // relies on it to tell this copy from the others.
    m_restored = *copy;
    accept();
}

void TRecoveryF::ButtonViewClick()
{
    if (const RecoveryCopy *copy = Current()) {
        TRecoveryViewF view(*copy, this);
        view.exec();
    }
}

void TRecoveryF::ButtonDiscardClick()
{
    const RecoveryCopy *copy = Current();
    if (!copy)
        return;
    // No is the default button, so pressing Enter by habit deletes nothing.
    const auto answer = QMessageBox::question(
        this, ApplicationTitle(),
        QStringLiteral("Удалить несохранённый текст «%1»? Его нельзя будет вернуть.").arg(Describe(*copy)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The store is called while copy still points to a live entry; the erase below invalidates it.
    // The row is read once and used for both the vector and the list, which keeps their indexes
    // matched.
    m_store.Discard(*copy);
    const int row = ListCopies->currentRow();
    m_copies.erase(m_copies.begin() + row);
    delete ListCopies->takeItem(row);
    if (m_copies.empty())
        accept();
}

// Copies not chosen stay on disk for the next start.
void TRecoveryF::done(int result)
{
    // Both accept and reject end up here, so the locks are given back however the dialog closes.
    // Discarded copies have already left m_copies, and the store released the restored one when it
    // adopted it.
    for (const RecoveryCopy &copy : m_copies)
        if (!m_restored || copy.path != m_restored->path)
            m_store.Release(copy);
    QDialog::done(result);
}

TRecoveryViewF::TRecoveryViewF(const RecoveryCopy &copy, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сравнение с файлом"));
    setFont(TahomaFont(11));
    resize(900, 560);

    // Reads the file as it is now; the size and time recorded in the copy are not consulted, so
    // changes made on disk since then show up as differences too.
    const DiskPage disk = ReadDiskPage(copy.documentName);
    LabelDisk = new QLabel(copy.documentName.isEmpty() ? QStringLiteral("Файл на диске")
                                                       : QStringLiteral("Файл на диске: %1").arg(copy.documentName),
                           this);
    LabelCopy = new QLabel(QStringLiteral("Восстановленный текст"), this);
    MemoDisk = new QPlainTextEdit(this);
    MemoCopy = new QPlainTextEdit(this);
    for (QPlainTextEdit *memo : {MemoDisk, MemoCopy}) {
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont font;
        font.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono")});
        font.setStyleHint(QFont::TypeWriter);
        memo->setFont(font);
    }
    MemoDisk->setPlainText(disk.missing.isEmpty() ? disk.text : disk.missing);
    MemoCopy->setPlainText(copy.text);

    LabelSummary = new QLabel(this);
    LabelSummary->setWordWrap(true);
    if (!disk.missing.isEmpty()) {
        LabelSummary->setText(disk.missing);
    } else {
        // The changed part: everything between the lines both texts share at
        // their start and at their end.
        const QTextDocument *a = MemoDisk->document();
        const QTextDocument *b = MemoCopy->document();
        const int linesA = a->blockCount();
        const int linesB = b->blockCount();
        int head = 0;
        while (head < linesA && head < linesB && a->findBlockByNumber(head).text() == b->findBlockByNumber(head).text())
            ++head;
        // The lines already matched from the top are off limits here, or repeated lines would be
        // counted twice. With x, x on disk and x, x, x in the copy, head is 2 and tail stays 0, so
        // the copy's third line is marked; an unbounded tail of 2 would leave its range empty.
        int tail = 0;
        while (tail < linesA - head && tail < linesB - head &&
               a->findBlockByNumber(linesA - 1 - tail).text() == b->findBlockByNumber(linesB - 1 - tail).text())
            ++tail;
        // Both counts must be reached: if the copy only adds lines at the end, head equals linesA
        // but not linesB.
        if (head == linesA && head == linesB) {
            LabelSummary->setText(QStringLiteral("Восстановленный текст совпадает с файлом на диске."));
        } else {
            MarkLines(MemoDisk, head, linesA - 1 - tail);
            MarkLines(MemoCopy, head, linesB - 1 - tail);
            LabelSummary->setText(QStringLiteral("Отличается: в файле на диске %1, в восстановленном тексте %2.")
                                      .arg(LineRange(head, linesA - 1 - tail), LineRange(head, linesB - 1 - tail)));
        }
    }

    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    grid->addWidget(LabelDisk, 0, 0);
    grid->addWidget(LabelCopy, 0, 1);
    grid->addWidget(MemoDisk, 1, 0);
    grid->addWidget(MemoCopy, 1, 1);
    grid->addWidget(LabelSummary, 2, 0, 1, 2);
    grid->addWidget(ButtonClose, 3, 1, Qt::AlignRight);
}

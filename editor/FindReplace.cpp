#include "editor/FindReplace.h"

#include "editor/SoftBreaks.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QTextDocument::FindFlags FindFlags(SearchOptions options)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!options.down)
        flags |= QTextDocument::FindBackward;
    return flags;
}

// A search through a long page takes a moment; the cursor says so.
[[nodiscard]] auto BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// The text of document from..to, which lie in one block.
QString TextBetween(const QTextDocument &document, int from, int to)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// An occurrence of what that runs across a soft break: QTextDocument::find
// looks in one block at a time, and the pieces of a long line are blocks.
// Down, the first that starts at or after from and before limit; up, the
// last that starts before from and after limit (-1: no limit). Null when
// there is none.
QTextCursor FindAcrossSoftBreaks(const QTextDocument &document, const QString &what, int from, int limit,
                                 QTextDocument::FindFlags flags)
{
    const int n = int(what.size());
    if (n < 2 || !SoftBreaks::Present(&document))
        return {};
    const bool down = !(flags & QTextDocument::FindBackward);
    const Qt::CaseSensitivity cs = flags & QTextDocument::FindCaseSensitively ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool wholeWords = flags & QTextDocument::FindWholeWords;
    // A break's separator at p holds occurrences starting at p - n + 1 to p - 1.
    const int lo = down ? from + 1 : (limit < 0 ? 0 : limit + 2);
    const int hi = down ? (limit < 0 ? document.characterCount() : limit + n - 1) : from + n - 1;
    std::vector<int> breaks = SoftBreaks::Positions(&document, lo, hi);
    if (!down)
        std::reverse(breaks.begin(), breaks.end());
    const auto better = [&](int start, int than) { return than < 0 || (down ? start < than : start > than); };
    int best = -1;
    for (const int p : breaks) {
        // No break further on holds a better one.
        if (best >= 0 && !better(down ? p - n + 1 : p - 1, best))
            break;
        const QTextBlock before = document.findBlock(p);
        const QTextBlock after = document.findBlock(p + 1);
        // A character more on each side, for the whole-word test.
        const int tailFrom = std::max(before.position(), p - n);
        const int headTo = std::min(after.position() + after.length() - 1, p + 1 + n);
        const QString tail = TextBetween(document, tailFrom, p);
        const QString window = tail + TextBetween(document, p + 1, headTo);
        const int t = int(tail.size());
        for (int step = 0; step < n - 1; ++step) {
            // k characters before the break and n - k after it: down the
            // earliest start first, up the latest.
            const int k = down ? n - 1 - step : 1 + step;
            const int at = t - k;
            const int start = p - k;
            if (at < 0 || at + n > window.size() || !better(start, best) ||
                (down ? start < from || (limit >= 0 && start >= limit)
                      : start >= from || (limit >= 0 && start <= limit)))
                continue;
            if (QStringView(window).sliced(at, n).compare(what, cs) != 0)
                continue;
            if (wholeWords) {
                const bool wordBefore = at > 0 ? window[at - 1].isLetterOrNumber() : tailFrom > before.position();
                const bool wordAfter = at + n < window.size() && window[at + n].isLetterOrNumber();
                if (wordBefore || wordAfter)
                    continue;
            }
            best = start;
            break;
        }
    }
    if (best < 0)
        return {};
    // The selection holds the separator: it is no character of the page.
    QTextCursor found(const_cast<QTextDocument *>(&document));
    found.setPosition(best);
    found.setPosition(best + n + 1, QTextCursor::KeepAnchor);
    return found;
}

// QTextDocument::find, and on a page held in pieces also what runs across
// their ends. from as QTextDocument::find takes it: down the position to
// search on from, up the one before which to search.
QTextCursor FindFrom(const QTextDocument &document, const QString &what, int from, QTextDocument::FindFlags flags)
{
    const QTextCursor plain = document.find(what, from, flags);
    const int limit = plain.isNull() ? -1 : plain.selectionStart();
    const QTextCursor across = FindAcrossSoftBreaks(document, what, from, limit, flags);
    return across.isNull() ? plain : across;
}

// The position a search goes on from after cursor, as QTextDocument::find
// takes it from a cursor.
int SearchPosition(const QTextCursor &cursor, QTextDocument::FindFlags flags)
{
    return flags & QTextDocument::FindBackward ? cursor.selectionStart() : cursor.selectionEnd();
}

} // namespace

QTextCursor FindWrapped(const QTextDocument &document, const QString &what, const QTextCursor &from,
                        SearchOptions options)
{
    if (what.isEmpty())
        return {};
    const QTextDocument::FindFlags flags = FindFlags(options);
    const int wrapAt = options.down ? 0 : document.characterCount();
    QTextCursor found = FindFrom(document, what, from.isNull() ? wrapAt : SearchPosition(from, flags), flags);
    if (found.isNull())
        found = FindFrom(document, what, wrapAt, flags);
    return found;
}

int ReplaceAll(QTextDocument &document, const QString &what, const QString &with, SearchOptions options)
{
    if (what.isEmpty())
        return 0;
    options.down = true;
    const QTextDocument::FindFlags flags = FindFlags(options);
    int count = 0;
    QTextCursor block(&document);
    block.beginEditBlock();
    for (QTextCursor found = FindFrom(document, what, 0, flags); !found.isNull();
         found = FindFrom(document, what, found.selectionEnd(), flags)) {
        found.insertText(with);
        ++count;
    }
    block.endEditBlock();
    return count;
}

TFindReplaceDialog::TFindReplaceDialog(QPlainTextEdit *memo, Kind kind, QWidget *parent)
    : QDialog(parent), m_memo(memo), m_kind(kind)
{
    const bool replace = kind == Kind::Replace;
    setWindowTitle(replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
    setModal(false);

    // Created in the order Tab goes through them.
    EditFind = new QLineEdit(this);
    if (replace)
        EditReplace = new QLineEdit(this);
    CheckWholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    CheckMatchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    RadioUp = new QRadioButton(QStringLiteral("Вверх"), direction);
    RadioDown = new QRadioButton(QStringLiteral("Вниз"), direction);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(RadioUp);
    directionLayout->addWidget(RadioDown);
    ButtonFindNext = new QPushButton(QStringLiteral("Найти далее"), this);
    ButtonFindNext->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);

    auto *fields = new QGridLayout;
    auto *findLabel = new QLabel(QStringLiteral("Что:"), this);
    findLabel->setBuddy(EditFind);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(EditFind, 0, 1, 1, 2);
    int row = 1;
    if (replace) {
        auto *replaceLabel = new QLabel(QStringLiteral("Чем:"), this);
        replaceLabel->setBuddy(EditReplace);
        fields->addWidget(replaceLabel, row, 0);
        fields->addWidget(EditReplace, row, 1, 1, 2);
        ++row;
    }
    auto *checks = new QVBoxLayout;
    checks->addStretch();
    checks->addWidget(CheckWholeWord);
    checks->addWidget(CheckMatchCase);
    fields->addLayout(checks, row, 0, 1, 2);
    fields->addWidget(direction, row, 2);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ButtonFindNext);
    if (replace) {
        ButtonReplace = new QPushButton(QStringLiteral("Заменить"), this);
        ButtonReplaceAll = new QPushButton(QStringLiteral("Заменить все"), this);
        buttons->addWidget(ButtonReplace);
        buttons->addWidget(ButtonReplaceAll);
        connect(ButtonReplace, &QPushButton::clicked, this, &TFindReplaceDialog::ButtonReplaceClick);
        connect(ButtonReplaceAll, &QPushButton::clicked, this, &TFindReplaceDialog::ButtonReplaceAllClick);
    }
    buttons->addWidget(ButtonCancel);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(EditFind, &QLineEdit::textChanged, this, &TFindReplaceDialog::EditFindChange);
    connect(ButtonFindNext, &QPushButton::clicked, this, &TFindReplaceDialog::ButtonFindNextClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    RadioUp->setChecked(true);
    EditFindChange();
}

void TFindReplaceDialog::Execute()
{
    if (!isVisible()) {
        CheckMatchCase->setChecked(false);
        CheckWholeWord->setChecked(false);
        RadioUp->setChecked(true);
        const QString selected = SoftBreaks::SelectedText(m_memo->textCursor());
        if (!selected.isEmpty() && !selected.contains(u'\n'))
            EditFind->setText(selected);
    }
    show();
    raise();
    activateWindow();
    EditFind->setFocus();
    EditFind->selectAll();
}

SearchOptions TFindReplaceDialog::Options() const
{
    return {CheckMatchCase->isChecked(), CheckWholeWord->isChecked(), RadioDown->isChecked()};
}

bool TFindReplaceDialog::FindNext()
{
    const auto busy = BusyCursor();
    const QTextCursor found = FindWrapped(*m_memo->document(), EditFind->text(), m_memo->textCursor(), Options());
    if (found.isNull()) {
        ReportNotFound();
        return false;
    }
    m_memo->setTextCursor(found);
    m_memo->ensureCursorVisible();
    return true;
}

void TFindReplaceDialog::EditFindChange()
{
    const bool any = !EditFind->text().isEmpty();
    ButtonFindNext->setEnabled(any);
    if (ButtonReplace) {
        ButtonReplace->setEnabled(any);
        ButtonReplaceAll->setEnabled(any);
    }
}

void TFindReplaceDialog::ButtonFindNextClick()
{
    FindNext();
}

void TFindReplaceDialog::ButtonReplaceClick()
{
    // A read-only page is searched but never changed.
    if (!m_memo->isReadOnly() && SelectionMatches()) {
        QTextCursor cursor = m_memo->textCursor();
        cursor.insertText(EditReplace->text());
        // Searching up goes on before the replacement, not inside it.
        if (!Options().down)
            cursor.setPosition(cursor.position() - EditReplace->text().size());
        m_memo->setTextCursor(cursor);
    }
    FindNext();
}

void TFindReplaceDialog::ButtonReplaceAllClick()
{
    if (m_memo->isReadOnly()) {
        QApplication::beep();
        return;
    }
    int count = 0;
    {
        const auto busy = BusyCursor();
        count = ReplaceAll(*m_memo->document(), EditFind->text(), EditReplace->text(), Options());
    }
    if (count == 0)
        ReportNotFound();
}

// True when the memo's selection is an occurrence of the search text under
// the current options, so "Заменить" may replace it.
bool TFindReplaceDialog::SelectionMatches() const
{
    const QTextCursor cursor = m_memo->textCursor();
    const QString what = EditFind->text();
    if (!cursor.hasSelection() || what.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = CheckMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // (What the search finds across a piece's end holds the piece's break.)
    if (SoftBreaks::SelectedText(cursor).compare(what, cs) != 0)
        return false;
    if (!CheckWholeWord->isChecked())
        return true;
    // A line's end is a word's, and a separator is no letter.
    const QTextDocument *document = m_memo->document();
    const int start = cursor.selectionStart();
    const bool wordBefore = start > 0 && document->characterAt(start - 1).isLetterOrNumber();
    const bool wordAfter = document->characterAt(cursor.selectionEnd()).isLetterOrNumber();
    return !wordBefore && !wordAfter;
}

void TFindReplaceDialog::ReportNotFound()
{
    QMessageBox::information(this, m_kind == Kind::Find ? QStringLiteral("Find") : QStringLiteral("Replace"),
                             QStringLiteral("Search string '%1' not found").arg(EditFind->text()));
}

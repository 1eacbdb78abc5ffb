#include "editor/FindReplace.h"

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

} // namespace

QTextCursor FindWrapped(const QTextDocument &document, const QString &what, const QTextCursor &from,
                        SearchOptions options)
{
    if (what.isEmpty())
        return {};
    const QTextDocument::FindFlags flags = FindFlags(options);
    QTextCursor found = from.isNull() ? document.find(what, options.down ? 0 : document.characterCount(), flags)
                                      : document.find(what, from, flags);
    if (found.isNull())
        found = document.find(what, options.down ? 0 : document.characterCount(), flags);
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
    for (QTextCursor found = document.find(what, 0, flags); !found.isNull(); found = document.find(what, found, flags)) {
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
        const QString selected = m_memo->textCursor().selectedText();
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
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
    if (cursor.selectedText().compare(what, cs) != 0)
        return false;
    if (!CheckWholeWord->isChecked())
        return true;
    const QTextDocument *document = m_memo->document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock block = document->findBlock(start);
    const bool wordBefore = start > block.position() && document->characterAt(start - 1).isLetterOrNumber();
    const bool wordAfter = end < block.position() + block.length() - 1 && document->characterAt(end).isLetterOrNumber();
    return !wordBefore && !wordAfter;
}

void TFindReplaceDialog::ReportNotFound()
{
    QMessageBox::information(this, m_kind == Kind::Find ? QStringLiteral("Find") : QStringLiteral("Replace"),
                             QStringLiteral("Search string '%1' not found").arg(EditFind->text()));
}

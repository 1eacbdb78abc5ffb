#include "editor/Memo.h"

#include <QLabel>
#include <QTextBlock>

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TMemo::CaretPositionReport);
}

void TMemo::SetPositionDisplay(QLabel *linePanel, QLabel *columnPanel)
{
    m_linePanel = linePanel;
    m_columnPanel = columnPanel;
    CaretPositionReport();
}

void TMemo::CaretPositionReport()
{
    if (!m_linePanel || !m_columnPanel)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    const QTextBlock block = cursor.block();
    int line = 0;
    int column = cursor.positionInBlock();
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine textLine = layout->lineForTextPosition(column);
        if (textLine.isValid()) {
            line = textLine.lineNumber();
            column -= textLine.textStart();
        }
    }
    m_linePanel->setText(QString::number(block.firstLineNumber() + line + 1));
    m_columnPanel->setText(QString::number(column));
}

void TMemo::InsertAtCaret(const QString &text)
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

QString TMemo::SelectedText() const
{
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

bool TMemo::WordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::SetWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

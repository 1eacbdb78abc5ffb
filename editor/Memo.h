// TMemo: the page text area. Plain-text editing with the page markup painted
// in colour, and a caret report for the status bar.
#pragma once

#include <QPlainTextEdit>

class QLabel;

class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);

    // The status bar's line and column panels. Until they are set the memo
    // reports nothing; setting them reports once.
    void SetPositionDisplay(QLabel *linePanel, QLabel *columnPanel);
    void CaretPositionReport();

    // Replaces the selection (or inserts at the caret) with text as one undo
    // step; the caret ends after it. Does nothing in read-only mode.
    void InsertAtCaret(const QString &text);

    // The selection as plain text, paragraph separators turned into "\n".
    QString SelectedText() const;

    bool WordWrap() const;
    void SetWordWrap(bool wrap);

private:
    QLabel *m_linePanel = nullptr;
    QLabel *m_columnPanel = nullptr;
};

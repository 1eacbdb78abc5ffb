// The find and replace dialogs bound to the memo, and the search they run.
// Both dialogs are modeless, like the system's own; a search wraps around
// the document once and selects what it finds.
#pragma once

#include <QDialog>
#include <QString>
#include <QTextCursor>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextDocument;

struct SearchOptions
{
    bool matchCase = false;
    bool wholeWord = false;
    bool down = false;
};

// The next occurrence of what after the selection of from (down) or before
// it (up); when there is none up to the document's end (start), the search
// goes on from the start (end). A null cursor when what occurs nowhere or is
// empty. Occurrences never span a line break; on a page held in pieces (see
// SoftBreaks) they do span a piece's end, and the selection then holds its
// break.
QTextCursor FindWrapped(const QTextDocument &document, const QString &what, const QTextCursor &from,
                        SearchOptions options);

// Replaces every occurrence of what in the document, from its start, as one
// undo step. Returns the number replaced.
int ReplaceAll(QTextDocument &document, const QString &what, const QString &with, SearchOptions options);

class TFindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { Find, Replace };

    TFindReplaceDialog(QPlainTextEdit *memo, Kind kind, QWidget *parent = nullptr);

    // Shows the dialog. When it was hidden, it opens with the initial
    // options (match case and whole word off, direction up) and, when the
    // memo has a one-line selection, that selection as the search text.
    void Execute();

    SearchOptions Options() const;

    // Searches once from the memo's selection and selects what is found;
    // tells the user when nothing is. True when found.
    bool FindNext();

    QLineEdit *EditFind = nullptr;
    QLineEdit *EditReplace = nullptr; // replace dialog only
    QCheckBox *CheckWholeWord = nullptr;
    QCheckBox *CheckMatchCase = nullptr;
    QRadioButton *RadioUp = nullptr;
    QRadioButton *RadioDown = nullptr;
    QPushButton *ButtonFindNext = nullptr;
    QPushButton *ButtonReplace = nullptr;    // replace dialog only
    QPushButton *ButtonReplaceAll = nullptr; // replace dialog only
    QPushButton *ButtonCancel = nullptr;

private slots:
    void EditFindChange();
    void ButtonFindNextClick();
    void ButtonReplaceClick();
    void ButtonReplaceAllClick();

private:
    bool SelectionMatches() const;
    void ReportNotFound();

    QPlainTextEdit *m_memo;
    Kind m_kind;
};

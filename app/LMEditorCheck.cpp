// The main window's markup check commands: the checker switch and the step
// to the next problem.
#include "app/LMEditor.h"

#include "editor/MarkupChecker.h"
#include "editor/Memo.h"

#include <QStatusBar>
#include <QTextBlock>

void TForm1::checkmarkup1Click()
{
    MarkupChecker1->SetEnabled(checkmarkup1->isChecked());
}

// From the caret, or from just past a selection's start (so that a problem
// selected by the last step is stepped over), round to the top.
void TForm1::nexterror1Click()
{
    const std::shared_ptr<const PageCheck> check = MarkupChecker1->CurrentCheck();
    QTextCursor cursor = Memo1->textCursor();
    const qsizetype from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
    const qsizetype index = check->NextProblem(from);
    if (index < 0) {
        StatusBar1->showMessage(QStringLiteral("Ошибок разметки нет"));
        return;
    }
    const MarkupProblem &problem = check->Problems()[index];
    const int last = Memo1->document()->characterCount() - 1;
    cursor.setPosition(int(std::min<qsizetype>(problem.span.start, last)));
    cursor.setPosition(int(std::min<qsizetype>(problem.span.end(), last)), QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
    // After the selection: its caret report clears the previous message.
    StatusBar1->showMessage(problem.message);
}

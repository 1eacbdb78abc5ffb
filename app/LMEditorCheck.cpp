// The main window's markup check and preview commands: the checker switch,
// the step to the next problem, the page preview beside the memo.
#include "app/LMEditor.h"

#include "editor/MarkupChecker.h"
#include "editor/Memo.h"
#include "preview/PagePreviewPane.h"

#include <QSplitter>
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

// The pane takes half the editor page the first time it is shown; the
// splitter keeps what the user makes of it after that.
void TForm1::preview1Click()
{
    const bool firstTime = PreviewPane1->isHidden() && !PreviewPane1->WebView();
    PreviewPane1->setVisible(preview1->isChecked());
    if (preview1->isChecked() && firstTime) {
        const int half = std::max(1, Splitter1->width() / 2);
        Splitter1->setSizes({half, half});
    }
}

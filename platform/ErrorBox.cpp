/*
 * Shows the program's message boxes under its own title and maps the button clicked in a question
 * back to its index.
 */
#include "platform/ErrorBox.h"
#include <QPushButton>

#include "platform/ApplicationTitle.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QMessageBox>

void ShowErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), text);
}

void ReportException(const std::exception &error)
{
    // Failure carries its text as a QString; what() of other exceptions is read in the local 8-bit
    // encoding.
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        ShowErrorBox(failure->text());
    else
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
}

int AskQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QList<QuestionButton> &buttons,
                int defaultButton, int escapeButton)
{
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::NoButton, parent);
    QList<QPushButton *> shown;
    for (const QuestionButton &button : buttons) {
        // Qt may arrange buttons by role, so the index comes from this list, not from the screen:
        // the second entry is 1 wherever it appears.
        shown << box.addButton(button.text, button.role);
        shown.back()->setToolTip(button.toolTip);
    }
    box.setDefaultButton(shown.value(defaultButton));
    box.setEscapeButton(shown.value(escapeButton));
    box.exec();
    const qsizetype chosen = shown.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return chosen >= 0 ? int(chosen) : escapeButton;
}

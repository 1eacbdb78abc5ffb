// The program's error box: what a failed operation shows before the program
// goes on.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <exception>

class QWidget;

// A button of a question, in the program's own words.
struct QuestionButton
{
    QString text;
    QMessageBox::ButtonRole role;
    QString toolTip = {};
};

// Asks text over parent with the given buttons, in order; defaultButton and
// escapeButton are indexes into them. Returns the index of the button
// chosen (closing the box counts as the escape button).
int AskQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &text, const QList<QuestionButton> &buttons,
                int defaultButton, int escapeButton);

void ShowErrorBox(const QString &text);

// Shows the exception's text: a Failure's own text, otherwise what().
void ReportException(const std::exception &error);

// Runs one user command where it starts (a menu item, a button): a failure
// thrown below is shown in the error box here, and the program goes on.
// Exceptions must not travel through Qt's own code. True when the command
// ran through.
template <typename Command>
bool RunCommand(Command &&command)
{
    try {
        command();
        return true;
    } catch (const std::exception &error) {
        ReportException(error);
        return false;
    }
}

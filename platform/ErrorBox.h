// The program's error box: what a failed operation shows before the program
// goes on.
#pragma once

#include <QString>

#include <exception>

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

// The program's error box: what a failed operation shows before the program
// goes on.
#pragma once

#include <QString>

#include <exception>

void ShowErrorBox(const QString &text);

// Shows the exception's text: a Failure's own text, otherwise what().
void ReportException(const std::exception &error);

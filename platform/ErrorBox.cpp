#include "platform/ErrorBox.h"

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
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        ShowErrorBox(failure->text());
    else
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
}

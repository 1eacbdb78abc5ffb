// The one exception type of the program: an operation that failed, with the
// text the user is shown in the error box.
#pragma once

#include <QString>

#include <stdexcept>

class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Takes the addresses the program asks the desktop to open, so that tests
// never start a real browser or mail program: a stand-in xdg-open, first on
// PATH while the catcher lives, writes each address to a log and exits with
// the status it is given (0 opened; 3, xdg-open's "no handler", failed).
#pragma once

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class UrlCatcher
{
public:
    explicit UrlCatcher(int exitStatus = 0) : m_path(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            qFatal("UrlCatcher: cannot write the stand-in xdg-open");
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_dir.filePath(QStringLiteral("log")).toUtf8() +
                     "'\nexit " + QByteArray::number(exitStatus) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_path);
    }
    ~UrlCatcher() { qputenv("PATH", m_path); }
    UrlCatcher(const UrlCatcher &) = delete;
    UrlCatcher &operator=(const UrlCatcher &) = delete;

    // The addresses opened so far, in order.
    QList<QUrl> Urls() const
    {
        QList<QUrl> urls;
        QFile log(m_dir.filePath(QStringLiteral("log")));
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    urls << QUrl::fromEncoded(line);
        return urls;
    }
    // The addresses once count of them have been opened (the opener runs
    // in a process of its own), or after five seconds.
    QList<QUrl> Wait(int count = 1) const
    {
        if (!QTest::qWaitFor([&] { return Urls().size() >= count; }, 5000))
            qWarning("UrlCatcher: %d of %d addresses opened", int(Urls().size()), count);
        return Urls();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

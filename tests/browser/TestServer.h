// A web server for the browser tests, on 127.0.0.1 at a free port. It
// records every request and serves a front page with a link and a picture.
#pragma once

#include <QHttpServer>
#include <QObject>
#include <QStringList>

class TestServer : public QObject
{
    Q_OBJECT

public:
    struct Hit
    {
        QString path;
        QByteArray userAgent;
    };

    TestServer();

    // "http://127.0.0.1:<port>", no trailing "/".
    QString Base() const;
    QUrl Url(const QString &path) const;

    const QList<Hit> &Hits() const { return m_hits; }
    QStringList Paths() const;
    bool WasRequested(const QString &path) const { return Paths().contains(path); }
    // Waits until path has been requested; false after timeoutMs.
    bool WaitFor(const QString &path, int timeoutMs = 10000);
    void Clear() { m_hits.clear(); }

signals:
    void Requested(const QString &path);

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QList<Hit> m_hits;
};

/*
 * Serves small fixed pages over HTTP on the local machine and records what the browser asks for.
 * No routes are set, so every request falls to the handler installed in the constructor, which
 * stores the path and User-Agent, answers, and then emits Requested. WaitFor() sleeps on that
 * signal and looks through the record again after each one. The handler runs from the event loop,
 * so a test has to keep events running for pages to be served.
 */
#include "TestServer.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QSignalSpy>

namespace {

QByteArray Picture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray Page(const QString &path)
{
    // Only the front page has a link and a picture. The link fills the top left 200 by 100 pixels,
    // so a click at 100, 50 follows it.
    if (path == u"/")
        return "<html><head><title>front</title></head><body>"
               "<a id=\"next\" href=\"/next\" style=\"position:absolute;left:0;top:0;width:200px;"
               "height:100px;display:block\">next</a>"
               "<img src=\"/pic.png\" width=\"4\" height=\"4\" style=\"position:absolute;top:120px\">"
               "</body></html>";
    return "<html><head><title>page</title></head><body>" + path.toHtmlEscaped().toUtf8() + "</body></html>";
}

} // namespace

TestServer::TestServer()
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        // The engine asks for the site's icon on its own after a load.
        if (path == u"/favicon.ico") {
            // Answered before the hit is recorded, so this request never shows up in Paths().
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        m_hits.append({path, request.value("User-Agent")});
        if (path == u"/pic.png")
            responder.write(Picture(), "image/png");
        else
            responder.write(Page(path), "text/html; charset=utf-8");
        emit Requested(path);
    });
    // Port 0 lets the system choose a free one, so servers running side by side do not collide.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

QString TestServer::Base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QUrl TestServer::Url(const QString &path) const
{
    return QUrl(Base() + path);
}

QStringList TestServer::Paths() const
{
    QStringList paths;
    for (const Hit &hit : m_hits)
        paths << hit.path;
    return paths;
}

bool TestServer::WaitFor(const QString &path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The record is looked at first, so a request made before the call counts and returns at once.
    while (!WasRequested(path)) {
        if (deadline.hasExpired())
            return false;
        QSignalSpy spy(this, &TestServer::Requested);
        // Any request ends this wait, not just the one sought, hence the loop. The wait is at
        // least 1 ms, even if the deadline passes just after it was tested.
        spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

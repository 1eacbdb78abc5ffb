#include "platform/UrlOpener.h"

#include "platform/ApplicationTitle.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A handler that runs the browser in the foreground keeps xdg-open running
// as long as the browser; its late exit status says nothing about the link.
constexpr int AnswerWithin = 5000;

} // namespace

void OpenUrl(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    const auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, done = std::move(done)](bool opened) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(opened);
    };
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices says yes as soon as xdg-open has started. Run it
    // ourselves to see its exit status: 0 opened, anything else failed (no
    // handler, handler failed). The address is one argument, never shell
    // text. Its output goes nowhere, so that a browser it started in the
    // foreground is not tied to our pipes. The process object is not
    // context's child: a window closed while xdg-open still runs must not
    // take it down (its end would then answer into the half-destroyed
    // window); it goes by itself once xdg-open ends (or with the program),
    // and the answer only reaches a context that is still there.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, context, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, context, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(false);
    });
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    QTimer::singleShot(AnswerWithin, context, [answer] { answer(true); });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
#else
    const bool opened = QDesktopServices::openUrl(url);
    QTimer::singleShot(0, context, [answer, opened] { answer(opened); });
#endif
}

void OpenUrlOrReport(const QUrl &url, QWidget *parent)
{
    OpenUrl(url, parent, [parent = QPointer<QWidget>(parent)](bool opened) {
        if (!opened)
            QMessageBox::information(parent, ApplicationTitle(), AutoMethodFailed);
    });
}

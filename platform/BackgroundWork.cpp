#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Two threads: a check and a preview may run side by side.
constexpr int BackgroundThreads = 2;
[[maybe_unused]] constexpr int Niceness = 5;

bool OnMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

#if defined(Q_OS_LINUX)
// Linux keeps the niceness per thread: given to a thread's own id it applies
// to that thread alone, and a thread started later takes its starter's.
bool LowerThread(id_t thread)
{
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return false;
    return now >= Niceness || setpriority(PRIO_PROCESS, thread, Niceness) == 0;
}
#endif

} // namespace

Q_GLOBAL_STATIC(QThreadPool, backgroundPool)

QThreadPool *BackgroundPool()
{
    QThreadPool *pool = backgroundPool();
    if (pool->maxThreadCount() != BackgroundThreads)
        pool->setMaxThreadCount(BackgroundThreads);
    return pool;
}

void LowerThreadPriority()
{
    if (OnMainThread())
        return;
#if defined(Q_OS_WIN)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    LowerThread(id_t(gettid()));
#endif
}

bool ThreadLowered()
{
#if defined(Q_OS_WIN)
    return GetThreadPriority(GetCurrentThread()) < THREAD_PRIORITY_NORMAL;
#elif defined(Q_OS_LINUX)
    return getpriority(PRIO_PROCESS, id_t(gettid())) > 0;
#else
    return false;
#endif
}

bool LowerProcessPriority(qint64 pid)
{
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
#if defined(Q_OS_LINUX)
    // The main thread first, so that the threads it starts meanwhile start
    // lowered; then every thread, again until a pass finds none left at
    // normal priority: a thread not yet lowered may start another meanwhile.
    if (!LowerThread(id_t(pid)))
        return false;
    for (int pass = 0; pass < 8; ++pass) {
        const QStringList threads =
            QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        bool allLowered = true;
        for (const QString &thread : threads) {
            errno = 0;
            const int now = getpriority(PRIO_PROCESS, id_t(thread.toLongLong()));
            if (errno == 0 && now < Niceness) {
                allLowered = false;
                LowerThread(id_t(thread.toLongLong()));
            }
        }
        if (allLowered)
            break;
    }
    return true;
#else
    return false;
#endif
}

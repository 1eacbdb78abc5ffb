#include "platform/BackgroundWork.h"

#include <QThreadPool>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Two threads: a check and a preview may run side by side.
constexpr int BackgroundThreads = 2;
constexpr int Niceness = 5;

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
#if defined(Q_OS_WIN)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(Q_OS_LINUX)
    // On Linux a niceness given to a thread's own id applies to that thread.
    const id_t thread = id_t(gettid());
    if (getpriority(PRIO_PROCESS, thread) < Niceness)
        setpriority(PRIO_PROCESS, thread, Niceness);
#endif
}

// Work the user does not wait for (the markup check, the page preview) runs
// in a pool of its own whose threads step back for the window's thread: on a
// machine whose cores are all busy, a key typed while a check of a large
// page runs is answered first.
#pragma once

#include <QtGlobal>

class QThreadPool;

// The pool; its jobs start with LowerThreadPriority().
QThreadPool *BackgroundPool();

// Puts the calling thread below normal priority (on Linux a niceness of 5,
// which only the thread itself is given). It never comes back up, so call it
// only on threads of BackgroundPool(). On the application's main thread it
// does nothing: waiting for a job that has not started yet runs it on the
// waiting thread, and the window's thread must keep its priority.
//
// Not the idle class (SCHED_IDLE): on a machine kept busy by other programs
// a worker in it gets next to no processor time, and the preview then comes
// seconds after the last key instead of a moment.
void LowerThreadPriority();

// True when the calling thread runs below normal priority.
bool ThreadLowered();

// The same for every thread of another process of this user (a web engine's
// page renderer), and for the threads it starts afterwards. False when the
// process is gone or may not be changed, and where the system offers no way
// (everywhere but Linux).
bool LowerProcessPriority(qint64 pid);

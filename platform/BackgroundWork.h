// Work the user does not wait for (the markup check, the page preview) runs
// in a pool of its own whose threads step back for the window's thread: on a
// machine whose cores are all busy, a key typed while a check of a large
// page runs is answered first.
#pragma once

class QThreadPool;

// The pool; its jobs start with LowerThreadPriority().
QThreadPool *BackgroundPool();

// Puts the calling thread below normal priority (on Linux a niceness of 5,
// which only the thread itself is given; it never comes back up, so call it
// only on threads of BackgroundPool()).
void LowerThreadPriority();

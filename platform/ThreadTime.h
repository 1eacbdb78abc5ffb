// Processor time of the calling thread: what the window's thread itself
// spends, apart from the program's workers (benchmarks time typing with it).
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

// Milliseconds of processor time used by the calling thread so far.
inline double ThreadProcessorMs()
{
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME &t) { return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#endif
}

// Small helpers shared by the benchmarks: timing and the medians printed.
#pragma once

#include <QByteArray>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

// Processor time of this process in milliseconds. The benchmarks run on
// shared build machines, where wall time mostly measures the neighbours.
// (On Windows std::clock is wall time.)
inline double ProcessorMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Runs work repeats times and gives the fastest run in milliseconds of
// processor time: the least disturbed by the rest of the machine.
inline double FastestMs(int repeats, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double start = ProcessorMs();
        work();
        best = std::min(best, ProcessorMs() - start);
    }
    return best;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The main window reads and writes its settings file: a fresh home keeps it
// away from the user's own and gives the window a first start has. Offscreen
// unless a platform is set. Call before the application object.
inline void UseFreshHome(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

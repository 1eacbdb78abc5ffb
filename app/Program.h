// TProgram: creates every window once at start-up, in a fixed order, moving
// the splash gauge after each, and destroys them in the reverse order at
// exit, so the options are written before the main window writes its
// settings file.
#pragma once

#include <functional>
#include <memory>

class TSplashF;
class TForm1;

class TProgram
{
public:
    TProgram();
    ~TProgram();

    // Runs the start-up sequence: splash, windows, splash gone. progress
    // sees every gauge value (tests use it); the splash shows them.
    void Start(const std::function<void(int)> &progress = {});

private:
    struct Windows;
    std::unique_ptr<Windows> m_windows;
};

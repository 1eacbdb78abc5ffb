/*
 * Builds the program's windows one after another and publishes each through its global pointer as
 * soon as it is constructed, so a later window can use an earlier one. Start runs the sequence
 * behind a splash window and reports gauge values as it goes; the destructor undoes it window by
 * window, clearing each global. The options model sits in the same holder and is shared by the
 * browser page and the options window, so both must be gone before it is.
 */
#include "app/Program.h"

#include "app/Globals.h"
#include "app/LMEditor.h"
#include "app/SplashForm.h"
#include "app/SettingsFile.h"
#include "browser/BrowserPage.h"
#include "core/UserOptionsModel.h"
#include "editor/FinishForm.h"
#include "insert/ImageForm.h"
#include "insert/ImageLinkForm.h"
#include "insert/ImageWidthForm.h"
#include "insert/LinkForm.h"
#include "insert/RunLineForm.h"
#include "nick/NickForm.h"
#include "options/AboutForm.h"
#include "options/OptionsForm.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"
#include "platform/ProductFolders.h"

#include <QApplication>
#include <QScopeGuard>

// Members in creation order; the destructor destroys them in reverse. The
// user's options outlive every window that reads or edits them.
struct TProgram::Windows
{
    TUserOptionsModel userOptions;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TLinkF> link;
    std::unique_ptr<TImageF> image;
    std::unique_ptr<TImageWidthF> imageWidth;
    std::unique_ptr<TImageLinkF> imageLink;
    std::unique_ptr<TRunLineF> runLine;
    std::unique_ptr<TAboutF> about;
    std::unique_ptr<TFinishF> finish;
    std::unique_ptr<TNickF> nick;
    std::unique_ptr<TOptionsF> options;
};

// Only the options model exists from here on; the window pointers stay null until Start fills
// them, and the destructor copes with null ones.
TProgram::TProgram() : m_windows(std::make_unique<Windows>()) {}

namespace {

// Destroys a window and clears its global reference with it, so no window's
// destruction step can reach one already gone.
template <typename Window>
void Destroy(std::unique_ptr<Window> &window, Window *&global)
{
    window.reset();
    global = nullptr;
}

} // namespace

// The options window goes first, while the main window still exists. The options model is freed
// with m_windows after this body, when no window is left to refer to it.
TProgram::~TProgram()
{
    Windows &w = *m_windows;
    Destroy(w.options, OptionsF);
    Destroy(w.nick, NickF);
    Destroy(w.finish, FinishF);
    Destroy(w.about, AboutF);
    Destroy(w.runLine, RunLineF);
    Destroy(w.imageLink, ImageLinkF);
    Destroy(w.imageWidth, ImageWidthF);
    Destroy(w.image, ImageF);
    Destroy(w.link, LinkF);
    Destroy(w.form1, Form1);
}

void TProgram::Start(const std::function<void(int)> &progress)
{
    auto splash = std::make_unique<TSplashF>();
    SplashF = splash.get();
    // Also when a window's creation fails: the reference never outlives the splash.
    const auto clearSplash = qScopeGuard([] { SplashF = nullptr; });
    splash->show();
    splash->repaint();
    // Values rise from 1 to 99. An empty progress is skipped, since calling an empty std::function
    // throws.
    const auto gauge = [&](int percent) {
        splash->SetProgress(percent);
        if (progress)
            progress(percent);
    };
    Windows &w = *m_windows;

    gauge(1);
    QApplication::setApplicationName(ApplicationTitle());
    gauge(5);
    w.form1 = std::make_unique<TForm1>(SettingsFile::ReadAddresses(ProductFolders::SettingsFile()));
    Form1 = w.form1.get();
    // The model lives on the heap inside Windows, so its address stays valid until after Form1 is
    // destroyed.
    Form1->BrowserPage1->SetUserOptions(&w.userOptions);
    gauge(35);
    w.link = std::make_unique<TLinkF>();
    LinkF = w.link.get();
    gauge(40);
    w.image = std::make_unique<TImageF>();
    ImageF = w.image.get();
    gauge(45);
    w.imageWidth = std::make_unique<TImageWidthF>();
    ImageWidthF = w.imageWidth.get();
    gauge(50);
    w.imageLink = std::make_unique<TImageLinkF>();
    ImageLinkF = w.imageLink.get();
    gauge(55);
    w.runLine = std::make_unique<TRunLineF>();
    RunLineF = w.runLine.get();
    gauge(60);
    // Takes the addresses from Form1, so the main window has to exist by now.
    w.about = std::make_unique<TAboutF>(Form1->Addresses());
    AboutF = w.about.get();
    gauge(70);
    w.finish = std::make_unique<TFinishF>();
    FinishF = w.finish.get();
    gauge(80);
    w.nick = std::make_unique<TNickF>();
    NickF = w.nick.get();
    gauge(90);
    w.options = std::make_unique<TOptionsF>(w.userOptions);
    OptionsF = w.options.get();
    // The stored options reach the model, and through it the browser.
    OptionsF->FormCreate();
    gauge(99);

    splash->hide();
}

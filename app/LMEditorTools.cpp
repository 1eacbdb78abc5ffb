// The main window's nick builder, options, web links and about commands.
#include "app/LMEditor.h"

#include "app/Globals.h"
#include "nick/NickForm.h"
#include "options/AboutForm.h"
#include "options/OptionsForm.h"
#include "platform/UrlOpener.h"

#include <QUrl>

// Modeless: a second command only brings the builder to the front.
void TForm1::N41Click()
{
    if (!NickF)
        return;
    NickF->show();
    NickF->raise();
    NickF->activateWindow();
}

void TForm1::N39Click()
{
    if (OptionsF)
        OptionsF->exec();
}

// The web links: the desktop opens them; when it cannot, the user is told.

void TForm1::KestrinSoftWare1Click()
{
    OpenUrlOrReport(QUrl(m_addresses.makerSite), this);
}

void TForm1::Lumeridge1Click()
{
    OpenUrlOrReport(QUrl(m_addresses.site), this);
}

void TForm1::N36Click()
{
    OpenUrlOrReport(QUrl(m_addresses.homePage), this);
}

void TForm1::about1Click()
{
    if (AboutF)
        AboutF->exec();
}

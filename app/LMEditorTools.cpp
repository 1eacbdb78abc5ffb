// The main window's nick builder, options, web links and about commands.
#include "app/LMEditor.h"

#include "app/Globals.h"
#include "nick/NickForm.h"
#include "options/OptionsForm.h"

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

void TForm1::KestrinSoftWare1Click() {}
void TForm1::Lumeridge1Click() {}
void TForm1::N36Click() {}
void TForm1::about1Click() {}

// The main window's nick builder, options, web links and about commands.
#include "app/LMEditor.h"

#include "app/Globals.h"
#include "options/OptionsForm.h"

void TForm1::N41Click() {}
void TForm1::N39Click()
{
    if (OptionsF)
        OptionsF->exec();
}

void TForm1::KestrinSoftWare1Click() {}
void TForm1::Lumeridge1Click() {}
void TForm1::N36Click() {}
void TForm1::about1Click() {}

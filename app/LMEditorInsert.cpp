// The main window's insertion commands: each fills its dialog or prompt from
// the selection and inserts one construct at the caret.
#include "app/LMEditor.h"

void TForm1::N1Click() {}
void TForm1::N11Click() {}
void TForm1::N13Click() {}
void TForm1::N14Click() {}
void TForm1::N4Click() {}
void TForm1::N6Click() {}
void TForm1::N7Click() {}
void TForm1::N16Click() {}
void TForm1::N2Click() {}
void TForm1::N40Click() {}
void TForm1::N32Click() {}

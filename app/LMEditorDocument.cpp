// The main window's document and edit commands.
#include "app/LMEditor.h"

void TForm1::new1Click() {}
void TForm1::open1Click() {}
void TForm1::save1Click() {}
void TForm1::saveas1Click() {}
void TForm1::N25Click() {}
void TForm1::undo1Click() {}
void TForm1::cut1Click() {}
void TForm1::copy1Click() {}
void TForm1::paste1Click() {}
void TForm1::delete1Click() {}
void TForm1::find1Click() {}
void TForm1::findnext1Click() {}
void TForm1::replace1Click() {}
void TForm1::N5Click() {}
void TForm1::clear1Click() {}
void TForm1::selectall1Click() {}
void TForm1::N33Click() {}

// Lumeridge Page Editor: an editor for pages in the Lumeridge site's markup.

#include "app/Application.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "app/Globals.h"
#include "platform/ErrorBox.h"

int main(int argc, char *argv[])
{
    // Qt WebEngine shares OpenGL contexts with the widgets; this must be set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrin SoftWare"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumeridge/icon.svg")));
    // Closing the main window ends the program, also while the modeless nick
    // builder is open.
    QApplication::setQuitOnLastWindowClosed(false);

    TProgram program;
    try {
        program.Start();
    } catch (const std::exception &error) {
        ReportException(error);
        return 1;
    }
    Form1->show();
    return app.exec();
}

// Lumeridge Page Editor: an editor for pages in the Lumeridge site's markup.

#include "app/Application.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "app/Globals.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"

#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The command line as the program describes it in its help.
void DescribeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Редактор страниц сайта Lumeridge."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version print and end the program before anything needs a
// display, so they work over ssh and in package checks. Other arguments are
// left to the window program (Qt's own, such as -platform, among them).
void AnswerTerminalOptions(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser probe;
    DescribeCommandLine(probe);
    probe.parse(arguments);
    const auto isSet = [&probe](const char *name) { return probe.isSet(QLatin1String(name)); };
    if (!isSet("help") && !isSet("help-all") && !isSet("version"))
        return;
    QCoreApplication terminal(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle());
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    // Described again now that the parser's own texts can be in Russian.
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(terminal);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LM_VERSION));
    AnswerTerminalOptions(argc, argv);
    // Lets Wayland compositors and docks match the window to the installed
    // launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LM_APP_ID));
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

// Lumeridge Page Editor: an editor for pages in the Lumeridge site's markup.

#include "app/Application.h"
#include "app/LMEditor.h"
#include "app/Program.h"
#include "app/Globals.h"
#include "app/SettingsFile.h"
#include "markup/PageCheckReport.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"
#include "platform/ProductFolders.h"
#include "preview/WebEngineStart.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <QUrl>

#include <optional>

namespace {

// Exit code of a command line that cannot be carried out (as for a page
// file that cannot be read: 1 means problems found by --check).
constexpr int ExitUsage = 2;

const QString CheckOption = QStringLiteral("check");
const QString RenderOption = QStringLiteral("render");

// The command line as the program describes it in its help.
void DescribeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Редактор страниц сайта Lumeridge."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({CheckOption, QStringLiteral("Проверить разметку страниц и вывести каждую ошибку строкой "
                                                  "«ФАЙЛ:СТРОКА:СТОЛБЕЦ: сообщение»; код выхода 1, если ошибки "
                                                  "есть, 0, если нет.")});
    parser.addOption({RenderOption, QStringLiteral("Вывести HTML предпросмотра страницы (UTF-8).")});
    parser.addPositionalArgument(QStringLiteral("файл"),
                                 QStringLiteral("Страница, которую открыть (с --check: проверить; с --render: "
                                                "показать в HTML)."),
                                 QStringLiteral("[файл...]"));
}

QStringList Arguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void InstallQtTranslation(QTranslator &translator)
{
    if (translator.load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

// --check and --render, with no display: the checker's and the preview's
// own functions do the work.
int RunTerminalCommand(const QCommandLineParser &parser)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.unknownOptionNames().isEmpty() || !parser.errorText().isEmpty()) {
        err << parser.errorText() << Qt::endl;
        return ExitUsage;
    }
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(CheckOption) && parser.isSet(RenderOption)) {
        err << QStringLiteral("Параметры --check и --render нельзя указывать вместе.") << Qt::endl;
        return ExitUsage;
    }
    if (parser.isSet(CheckOption)) {
        if (files.isEmpty()) {
            err << QStringLiteral("--check: укажите хотя бы один файл.") << Qt::endl;
            return ExitUsage;
        }
        return CheckPageFiles(files, out, err);
    }
    if (files.size() != 1) {
        err << QStringLiteral("--render: укажите ровно один файл.") << Qt::endl;
        return ExitUsage;
    }
    const QString site = SettingsFile::ReadAddresses(ProductFolders::SettingsFile()).site;
    return RenderPageFile(files.first(), site, out, err);
}

// --help, --version, --check and --render print and end the program before
// anything needs a display, so they work over ssh, in scripts and in package
// checks. Gives the exit code then; nothing for the window program, which
// reads the rest of the command line itself (Qt's own options, such as
// -platform, among them).
std::optional<int> AnswerTerminalOptions(int &argc, char **argv)
{
    QCommandLineParser probe;
    DescribeCommandLine(probe);
    probe.parse(Arguments(argc, argv));
    const auto isSet = [&probe](const QString &name) { return probe.isSet(name); };
    const bool helpOrVersion = isSet(QStringLiteral("help")) || isSet(QStringLiteral("help-all")) ||
                               isSet(QStringLiteral("version"));
    if (!helpOrVersion && !isSet(CheckOption) && !isSet(RenderOption))
        return std::nullopt;
    QCoreApplication terminal(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle());
    QTranslator qtTranslator;
    InstallQtTranslation(qtTranslator);
    // Described again now that the parser's own texts can be in Russian.
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    if (helpOrVersion) {
        parser.process(terminal);
        return 0;
    }
    parser.parse(QCoreApplication::arguments());
    return RunTerminalCommand(parser);
}

// The files the window program opens, from what is left of the command line
// after Qt took its own options; nullopt (said on the terminal) for an
// option the program does not know.
std::optional<QStringList> StartFiles()
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        QTextStream(stderr) << parser.errorText() << Qt::endl;
        return std::nullopt;
    }
    QStringList files;
    for (const QString &argument : parser.positionalArguments()) {
        // File managers may hand over file: addresses.
        const QUrl url(argument);
        files << (argument.startsWith(QStringLiteral("file:")) && url.isLocalFile() ? url.toLocalFile() : argument);
    }
    return files;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LM_VERSION));
    if (const std::optional<int> exitCode = AnswerTerminalOptions(argc, argv))
        return *exitCode;
    // Lets Wayland compositors and docks match the window to the installed
    // launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(LM_APP_ID));
    // Before the application object: how web views draw, and no OpenGL
    // until the web engine starts.
    PrepareWebEngine();
    TApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrin SoftWare"));
    // Drawn at build time (their sizes are chosen there): the SVG would be
    // drawn again at every start.
    QIcon icon;
    for (const QFileInfo &file : QDir(QStringLiteral(":/lumeridge/window-icon")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    // Closing the main window ends the program, also while the modeless nick
    // builder is open.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::optional<QStringList> startFiles = StartFiles();
    if (!startFiles)
        return ExitUsage;

    TProgram program;
    try {
        program.Start();
    } catch (const std::exception &error) {
        ReportException(error);
        return 1;
    }
    Form1->SetStartFiles(*startFiles);
    Form1->show();
    return app.exec();
}

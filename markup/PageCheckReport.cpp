/*
 * Runs the page checker and the preview on files and returns process exit codes. Both commands
 * load a page through ReadPage, which writes the reason for a failure to err and returns no value,
 * so callers only choose the exit code. Reports and HTML go to out, apart from the error messages.
 */
#include "markup/PageCheckReport.h"

#include "markup/PageFile.h"
#include "markup/PageMarkup.h"
#include "markup/PagePreview.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

constexpr int ExitClean = 0;
constexpr int ExitProblems = 1;
// The highest code wins over a run of several files, whatever their order.
constexpr int ExitUnreadable = 2;

// An empty file gives an empty text, not nullopt; nullopt means that a message has already been
// written.
std::optional<QString> ReadPage(const QString &path, QTextStream &err)
{
    // A pipe or a device in a file's place would never end: pages are files.
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        err << path << QStringLiteral(": не обычный файл (канал, устройство или сокет)") << Qt::endl;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A directory passes the check above and is reported here, when opening it fails.
        err << path << QStringLiteral(": не удалось открыть файл: ") << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no way to signal failure and may return only part of the data, so the error
    // state is checked before the bytes are used.
    if (file.error() != QFileDevice::NoError) {
        err << path << QStringLiteral(": не удалось прочитать файл: ") << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    return PageFileText(bytes);
}

} // namespace

QStringList PageCheckReport(const QString &fileName, QStringView page)
{
    const PageCheck check(page);
    QStringList lines;
    lines.reserve(check.Problems().size());
    for (const MarkupProblem &problem : check.Problems()) {
        // PointAt counts from zero, so a problem at the very start of the page is reported as 1:1.
        const TextPoint at = check.Lines().PointAt(problem.span.start);
        // One multi-argument arg(): a "%1" in a file name must stay as it is.
        lines.append(QStringLiteral("%1:%2:%3: %4")
                         .arg(fileName, QString::number(at.line + 1), QString::number(at.column + 1), problem.message));
    }
    return lines;
}

int CheckPageFiles(const QStringList &paths, QTextStream &out, QTextStream &err)
{
    int result = ExitClean;
    for (const QString &path : paths) {
        const std::optional<QString> page = ReadPage(path, err);
        if (!page) {
            // Replaces an earlier ExitProblems, and the test below raises only ExitClean, so a
            // later file with problems cannot lower it.
            result = ExitUnreadable;
            continue;
        }
        const QStringList report = PageCheckReport(path, *page);
        for (const QString &line : report)
            out << line << '\n';
        if (!report.isEmpty() && result == ExitClean)
            result = ExitProblems;
    }
    out.flush();
    return result;
}

int RenderPageFile(const QString &path, const QString &siteAddress, QTextStream &out, QTextStream &err)
{
    const std::optional<QString> page = ReadPage(path, err);
    if (!page)
        return ExitUnreadable;
    out << PreviewHtml(*page, siteAddress);
    out.flush();
    return ExitClean;
}

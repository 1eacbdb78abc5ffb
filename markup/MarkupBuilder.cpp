/*
 * Joins field values with carets and colons into markup text. The functions keep no state, and the
 * three picture builders share FormatAndId, so the original-size marker is placed alike in each.
 */
#include "markup/MarkupBuilder.h"

namespace MarkupBuilder {
namespace {

constexpr QChar Caret = u'^';
constexpr QChar Colon = u':';
constexpr QChar OriginalSizeMarker = u'o';

QString UrlOpen()
{
    return QStringLiteral("^url^");
}

QString FormatAndId(const QString &format, const QString &id, bool originalSize)
{
    // The marker sits between format and id: "j" and "5" give "jo5" with the original size, "j5"
    // without.
    return originalSize ? format + OriginalSizeMarker + id : format + id;
}

} // namespace

QString LineBreak()
{
    return QStringLiteral("^br^");
}

QString Divider()
{
    return QStringLiteral("^hr^");
}

QString Link(const QString &address, const QString &text)
{
    return UrlOpen() + address + Caret + text + Caret;
}

QString UserLink(const QString &login)
{
    // The login follows a colon, whereas rubric and file ids directly follow their letter.
    return QStringLiteral("^u:") + login + Caret;
}

QString RubricLink(const QString &id)
{
    return QStringLiteral("^r") + id + Caret;
}

QString FileLink(const QString &id)
{
    return QStringLiteral("^f") + id + Caret;
}

QString Image(const QString &format, const QString &id, const QString &name, bool originalSize)
{
    return Caret + FormatAndId(format, id, originalSize) + Caret + name + Caret;
}

QString SizedImage(const QString &format, const QString &id, const QString &width, const QString &name,
                   bool originalSize)
{
    return Caret + FormatAndId(format, id, originalSize) + Colon + width + Caret + name + Caret;
}

QString ImageLink(const QString &address, const QString &format, const QString &id, const QString &name,
                  bool originalSize)
{
    // Not built as Link around Image: each would add its own carets, doubling them before the
    // format and after the name.
    return UrlOpen() + address + Caret + FormatAndId(format, id, originalSize) + Caret + name + Caret;
}

QString RunningLine(const QString &type, const QString &background, const QString &direction,
                    const QString &duration, const QString &foreground, const QString &text)
{
    // The text colour is the last of the colon-separated fields, away from the background; only
    // the text stands after the caret.
    return QStringLiteral("^run:") + type + Colon + background + Colon + direction + Colon + duration + Colon + foreground +
           Caret + text + Caret;
}

} // namespace MarkupBuilder

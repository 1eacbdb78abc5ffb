// Builders for every construct of the page markup: field values in, the
// construct's exact text out. Fields are used as typed: no trimming, no
// escaping of "^" or ":", no check for emptiness.
#pragma once

#include <QString>

namespace MarkupBuilder {

QString LineBreak();                                   // ^br^
QString Divider();                                     // ^hr^
QString Link(const QString &address, const QString &text);  // ^url^ADDRESS^TEXT^
QString UserLink(const QString &login);                // ^u:LOGIN^
QString RubricLink(const QString &id);                 // ^rID^
QString FileLink(const QString &id);                   // ^fID^

// ^FORMATID^NAME^, or ^FORMAToID^NAME^ with the original size.
QString Image(const QString &format, const QString &id, const QString &name, bool originalSize);
// ^FORMATID:WIDTH^NAME^; the width stays with the original size too.
QString SizedImage(const QString &format, const QString &id, const QString &width, const QString &name,
                   bool originalSize);
// ^url^ADDRESS^FORMATID^NAME^
QString ImageLink(const QString &address, const QString &format, const QString &id, const QString &name,
                  bool originalSize);
// ^run:TYPE:BACKGROUND:DIRECTION:DURATION:FOREGROUND^TEXT^; colours are HTML colour codes.
QString RunningLine(const QString &type, const QString &background, const QString &direction,
                    const QString &duration, const QString &foreground, const QString &text);

} // namespace MarkupBuilder

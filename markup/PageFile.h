// The page file: Windows-1251 text without a byte-order mark, lines separated
// by CR LF. In memory a page's lines are separated by "\n".
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text of a page file's bytes. Every byte value has a character, so
// nothing is dropped; CR LF, a lone CR and a lone LF each become one "\n".
// Empty bytes give empty text.
QString PageFileText(QByteArrayView bytes);

// The bytes of a page file holding text: "\n" becomes CR LF, and no line
// break is added after the last line. Only valid when FirstNonCp1251(text)
// is -1; any other character would be written as "?". Empty text gives no
// bytes.
QByteArray PageFileBytes(QStringView text);

// The page as one line: the lines of text, "\n"-separated, put end to end
// with nothing between them, so a trailing line break adds nothing. Blanks
// at line ends stay.
QString OneLinePage(QStringView text);

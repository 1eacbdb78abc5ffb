// Which encoding a page file's bytes are most likely in. Pages are
// Windows-1251, where every byte sequence is a valid text, so the only
// question worth asking is whether a file is in fact UTF-8.
#pragma once

#include <QByteArrayView>
#include <QString>

enum class PageEncoding {
    Cp1251,
    Utf8,
};

// Utf8 when bytes are valid UTF-8 and either start with the UTF-8
// byte-order mark or hold at least one character outside ASCII; Cp1251
// otherwise. Valid means RFC 3629 UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut off at the end. A decoded C1
// control character (U+0080..U+009F) also gives Cp1251: no real UTF-8 text
// holds one, but a Windows-1251 capital "В" followed by a dash, quote or
// ellipsis is such a sequence by chance. Empty and pure ASCII bytes give
// Cp1251, since they read the same in both.
PageEncoding GuessPageEncoding(QByteArrayView bytes);

// The text of a UTF-8 page file's bytes: the byte-order mark dropped, CR LF,
// a lone CR and a lone LF each become one "\n". Meant for bytes that
// GuessPageEncoding() gives Utf8 for; invalid sequences become U+FFFD.
QString Utf8PageText(QByteArrayView bytes);

// The Windows-1251 code page, both ways, by table. Every byte value 0..255
// has a character (the one undefined byte, 0x98, stands for U+0098 as in the
// WHATWG encoding), so any file decodes and encodes back to the same bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

// The character of each byte.
extern const std::array<char16_t, 256> Cp1251Chars;

QString DecodeCp1251(QByteArrayView bytes);
// The same at out (room for bytes.size() characters); returns its end.
QChar *DecodeCp1251(QByteArrayView bytes, QChar *out);

// True when every character of text has a Windows-1251 byte.
bool IsCp1251Encodable(QChar c);

// Index of the first character that Windows-1251 cannot hold, or -1.
qsizetype FirstNonCp1251(QStringView text);

// Encodes text; a character outside Windows-1251 becomes replacement.
QByteArray EncodeCp1251(QStringView text, char replacement = '?');

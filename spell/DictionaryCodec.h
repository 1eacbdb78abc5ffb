// Words to and from a Hunspell dictionary's own encoding, the one its affix
// file names on its SET line ("UTF-8", "KOI8-R", "microsoft-cp1251",
// "ISO8859-5"...). Hunspell compares bytes, so a word must reach it in that
// encoding, and a word the encoding cannot hold must not reach it at all: a
// "?" put in its place could match a wrong entry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

// The encoding named on the SET line of the affix file at affPath; Hunspell's
// own default "ISO8859-1" when the file has none. An unreadable file gives
// an empty name.
QByteArray AffixFileEncoding(const QString &affPath);

// Not thread-safe: one per dictionary, used under its checker's lock.
class DictionaryCodec
{
public:
    explicit DictionaryCodec(const QByteArray &setName);

    // False for an encoding this build cannot convert: the dictionary is then
    // left unused rather than fed wrong bytes.
    bool IsValid() const { return m_kind != Kind::Invalid; }
    QByteArray Name() const { return m_name; }

    // The word in the dictionary's encoding; nothing when a character of the
    // word has no place in it.
    std::optional<std::string> Encode(QStringView word);
    QString Decode(std::string_view bytes);

private:
    enum class Kind { Invalid, Utf8, Latin1, Cp1251, Named };

    QByteArray m_name;
    Kind m_kind = Kind::Invalid;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

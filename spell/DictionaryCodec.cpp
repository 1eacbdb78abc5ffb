/*
 * Finds the encoding an affix file names and converts words between UTF-16 and that encoding. The
 * constructor settles on one route, Qt's UTF-8, a converter Qt knows by name, or a fallback for
 * Latin-1 or windows-1251, and Encode and Decode then switch on it. Encode refuses a word rather
 * than alter it. For a named converter it checks this by decoding its own output, so encoding a
 * word also uses the decoder's state.
 */
#include "spell/DictionaryCodec.h"

#include "markup/Cp1251.h"

#include <QFile>

QByteArray AffixFileEncoding(const QString &affPath)
{
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool first = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A byte order mark left in place would hide a SET that stands on the very first line.
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        first = false;
        line = line.trimmed();
        // A blank must follow, so a longer keyword that merely begins with SET is passed over.
        // "SET KOI8-R # x" gives "KOI8-R": what follows SET is trimmed, then cut at its first
        // space.
        if (line.startsWith("SET") && line.size() > 3 && (line[3] == ' ' || line[3] == '\t')) {
            const QByteArray name = line.mid(3).trimmed();
            const qsizetype blank = name.indexOf(' ');
            return blank < 0 ? name : name.first(blank);
        }
    }
    return QByteArrayLiteral("ISO8859-1");
}

namespace {

// Hunspell's names that the converters know by another.
QByteArray ConverterName(const QByteArray &setName)
{
    const QByteArray lower = setName.toLower();
    // The prefix is 12 characters long, so "microsoft-cp1251" becomes "windows-1251".
    if (lower.startsWith("microsoft-cp"))
        return "windows-" + setName.mid(12);
    return setName;
}

} // namespace

DictionaryCodec::DictionaryCodec(const QByteArray &setName) : m_name(setName)
{
    const QByteArray lower = setName.toLower();
    if (lower == "utf-8" || lower == "utf8") {
        m_kind = Kind::Utf8;
        return;
    }
    const QByteArray name = ConverterName(setName);
    m_encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
    m_decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
    // Both directions are needed even for checking alone, since Encode decodes each result to
    // compare it with the word.
    if (m_encoder.isValid() && m_decoder.isValid()) {
        m_kind = Kind::Named;
        return;
    }
    // Qt without ICU knows few encodings by name; these two matter here.
    if (lower == "iso8859-1" || lower == "iso-8859-1")
        m_kind = Kind::Latin1;
    else if (name.toLower() == "windows-1251" || lower == "cp1251")
        m_kind = Kind::Cp1251;
}

std::optional<std::string> DictionaryCodec::Encode(QStringView word)
{
    switch (m_kind) {
    case Kind::Invalid:
        return std::nullopt;
    case Kind::Utf8: {
        const QByteArray bytes = word.toUtf8();
        return std::string(bytes.constData(), size_t(bytes.size()));
    }
    case Kind::Latin1: {
        for (QChar c : word) {
            if (c.unicode() > 0xFF)
                return std::nullopt;
        }
        const QByteArray bytes = word.toLatin1();
        return std::string(bytes.constData(), size_t(bytes.size()));
    }
    case Kind::Cp1251: {
        if (FirstNonCp1251(word) >= 0)
            return std::nullopt;
        const QByteArray bytes = EncodeCp1251(word);
        return std::string(bytes.constData(), size_t(bytes.size()));
    }
    case Kind::Named: {
        // Clears what an earlier word left behind, so that hasError speaks of this word alone.
        m_encoder.resetState();
        const QByteArray bytes = m_encoder.encode(word);
        if (m_encoder.hasError())
            return std::nullopt;
        // Some converters substitute silently (a best fit such as "e" for
        // "ё"); only a word that comes back unchanged is the word.
        if (Decode(std::string_view(bytes.constData(), size_t(bytes.size()))) != word)
            return std::nullopt;
        return std::string(bytes.constData(), size_t(bytes.size()));
    }
    }
    return std::nullopt;
}

QString DictionaryCodec::Decode(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    switch (m_kind) {
    case Kind::Invalid:
        return {};
    case Kind::Utf8:
        return QString::fromUtf8(view);
    case Kind::Latin1:
        return QString::fromLatin1(view);
    case Kind::Cp1251:
        return DecodeCp1251(view);
    case Kind::Named:
        m_decoder.resetState();
        return m_decoder.decode(view);
    }
    return {};
}

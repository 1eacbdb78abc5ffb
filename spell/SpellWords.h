// Which words of reader text the spelling check looks at, and where they
// are. Addresses, numbers and technical names are left out: flagging them is
// noise, not help.
#pragma once

#include <QList>
#include <QStringView>

struct SpellWord
{
    qsizetype position = 0; // in the text given to the scanner
    qsizetype length = 0;

    friend bool operator==(const SpellWord &, const SpellWord &) = default;
};

// Longer runs of letters are not words a reader reads (hashes, encoded data)
// and Hunspell refuses them anyway.
inline constexpr qsizetype MaxSpellWordLength = 100;

// Walks the words to check in text[from, to), left to right, without
// allocating. The range is taken as a whole run of reader text: its ends
// end words and addresses.
//
// A word is a run of letters (with their combining marks), digits, soft
// hyphens and zero-width joiners, in which single hyphens (- U+2010 U+2011)
// and apostrophes (' U+2019) between two such characters stay inside:
// "кто-нибудь" and "don't" are one word each, as Hunspell expects them (it
// splits hyphenated words itself). Left out:
// - words with any digit ("2009", "mp3", "5-й", "COVID-19");
// - one-letter words ("я", "т" of "т.е.");
// - words longer than MaxSpellWordLength;
// - words touching _ @ # $ & = \ / ~ | (identifiers, logins, tags, paths);
// - every word of a blank-separated chunk that is an e-mail or web address:
//   it has "://", "@" between two characters, starts with "www." or
//   "mailto:", or is a host name with a common top-level domain
//   ("lumeridge.ru", "site.com/page"), brackets, quotes and final
//   punctuation around it not counted.
class SpellWordScanner
{
public:
    SpellWordScanner(QStringView text, qsizetype from, qsizetype to);
    explicit SpellWordScanner(QStringView text) : SpellWordScanner(text, 0, text.size()) {}

    // The next word into word; false when there is none left.
    bool Next(SpellWord &word);

private:
    QStringView m_text;
    qsizetype m_pos;
    qsizetype m_end;
    qsizetype m_chunkStart;
    qsizetype m_chunkEnd;
};

// Every word of text[from, to) (to < 0: the end of text), positions in text.
QList<SpellWord> SpellWords(QStringView text, qsizetype from = 0, qsizetype to = -1);

// True when the blank-free chunk is an e-mail or web address, by the rule
// above.
bool IsAddressChunk(QStringView chunk);

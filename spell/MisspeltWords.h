// The misspelt words of a run of reader text: the word scanner and the
// checker together, as the memo paints a block.
#pragma once

#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"

#include <QList>
#include <QStringList>
#include <QStringView>

enum class SpellLookup {
    CheckUnknown, // words not yet cached go to Hunspell now
    CachedOnly,   // never waits for Hunspell: for painting
};

// The words of text[from, to) (to < 0: the end of text) that checker finds
// misspelt, positions in text. With CachedOnly a word not checked yet counts
// as right for now and is appended to *unknown (when given, once each): check
// those later with SpellChecker::IsCorrect and paint again.
QList<SpellWord> MisspeltWords(QStringView text, qsizetype from, qsizetype to, SpellChecker &checker,
                               SpellLookup lookup = SpellLookup::CheckUnknown, QStringList *unknown = nullptr);

// The words of a page (a "\n"-separated text, or one line of it) that the
// check looks at: those of its reader text (ReaderTextRanges: ordinary text,
// link texts, picture names, running-line texts), never those of the markup.
QList<SpellWord> PageSpellWords(QStringView page);

// The misspelt words among PageSpellWords(page) that meet [from, to) (to < 0:
// the end of page), looked up as MisspeltWords does.
QList<SpellWord> MisspeltPageWords(QStringView page, qsizetype from, qsizetype to, SpellChecker &checker,
                                   SpellLookup lookup = SpellLookup::CheckUnknown, QStringList *unknown = nullptr);

// True when a word of PageSpellWords(page) meets [from, to) (to < 0: the end
// of page): something there for the check to look at. Stops at the first.
bool HasPageWordsToCheck(QStringView page, qsizetype from = 0, qsizetype to = -1);

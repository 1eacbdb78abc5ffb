// The next place of one character in a text, searched eight characters at
// a time. Inline: in the parser and the display-line count the character
// sought is a few characters away, and a call to QStringView::indexOf cost
// more than its search.
#pragma once

#include <QStringView>

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The first c at or after from in s, or -1.
inline qsizetype FindChar(QStringView s, qsizetype from, QChar c)
{
    const qsizetype n = s.size();
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i needle = _mm_set1_epi16(short(c.unicode()));
    for (; from + 8 <= n; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.data() + from));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle)))
            return from + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; from < n; ++from) {
        if (s[from] == c)
            return from;
    }
    return -1;
}

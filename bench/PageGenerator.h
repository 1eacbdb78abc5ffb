// A generated page of realistic markup for the benchmarks: Russian and
// English prose, numbers, punctuation and every construct of the markup, the
// same text for the same seed.
#pragma once

#include <QString>

// About lines lines averaging some 100 characters (a 200 000-line page is
// about 20 MB in Windows-1251), every character Windows-1251.
QString GeneratePage(int lines, quint32 seed = 20240601);

// A line of ordinary page text exactly length characters long.
QString GenerateLongLine(qsizetype length, quint32 seed);

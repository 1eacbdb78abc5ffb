// The integer rule of the settings file and the options: decimal text, or
// hexadecimal after "0x"/"0X" when the text is longer than two characters.
#pragma once

#include <QStringView>

// Returns the number the text holds; anything else (empty, not a number, out
// of the int range, stray characters) gives fallback.
int ParseProfileInt(QStringView text, int fallback);

// Booleans are stored as integers: any non-zero number is true.
bool ParseProfileBool(QStringView text, bool fallback);

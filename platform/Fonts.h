// The windows' fonts. Tahoma and Courier New are missing on most Linux
// machines, where fontconfig would pick an unrelated face; each asks for a
// DejaVu face of the same kind after them.
#pragma once

#include <QFont>

QFont TahomaFont(int pixelSize, bool bold = false);
QFont CourierNewFont(int pixelSize, bool bold = false);

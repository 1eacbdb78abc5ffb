// Icons from the desktop's freedesktop theme, with Qt's own standard icons
// where the theme has none.
#pragma once

#include <QIcon>
#include <QStyle>

QIcon ThemeIcon(const QString &name, QStyle::StandardPixmap fallback);

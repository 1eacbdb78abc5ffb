// TNickColorButton: a push button with its caption and a swatch of its
// colour; a click opens the colour chooser at that colour.
#pragma once

#include "markup/HtmlColor.h"

#include <QPushButton>

class TNickColorButton : public QPushButton
{
    Q_OBJECT

public:
    TNickColorButton(const QString &caption, TColor color, QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    // Shows color; runs no change event: only the user's choice does.
    void SetColor(TColor color);

signals:
    // The user accepted a colour in the chooser (Color() holds it).
    void Change();

private slots:
    void ButtonClick();

private:
    void PaintSwatch();

    TColor m_color;
};

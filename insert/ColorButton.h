// TColorButton: an office-style colour button. It shows a swatch of its
// colour and drops down a palette of common and system colours with three
// more entries: "Автоматически" (the default colour), "Без цвета" (no colour)
// and "Другие цвета..." (the full colour chooser).
#pragma once

#include "markup/HtmlColor.h"

#include <QToolButton>

#include <utility>
#include <vector>

class QMenu;

// The drop-down part: one button per colour.
class TColorPalette : public QWidget
{
    Q_OBJECT

public:
    explicit TColorPalette(QWidget *parent = nullptr);

    QToolButton *DefaultButton = nullptr; // "Автоматически"
    QToolButton *NoneButton = nullptr;    // "Без цвета"
    QToolButton *MoreButton = nullptr;    // "Другие цвета..."

    // The button that picks color (common, system or one of the two special
    // colours), or nullptr when the palette has none.
    QToolButton *Cell(TColor color) const;
    // The colours of the grid: the common colours, then the system colours.
    std::vector<TColor> Colors() const;

    // Marks the entry of the current colour, if the palette has one.
    void SetCurrent(TColor color);

signals:
    void ColorPicked(TColor color);
    void MoreColorsClicked();

private:
    QToolButton *NewEntry(TColor color, const QString &hint);

    std::vector<std::pair<TColor, QToolButton *>> m_entries;
};

class TColorButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TColorButton(QWidget *parent = nullptr);

    TColor Color() const { return m_color; }
    // Emits ColorChanged when the colour differs from the current one.
    void SetColor(TColor color);

    QMenu *PaletteMenu = nullptr;
    TColorPalette *Palette = nullptr;

signals:
    void ColorChanged(TColor color);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void PaletteColorPicked(TColor color);
    void PaletteMoreColorsClicked();
    void ChooseOtherColor();

private:
    void ShowSwatch();

    TColor m_color = clDefault;
};

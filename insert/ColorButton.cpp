/*
 * Offers a palette of tool buttons in a drop-down menu and keeps the owning button in step with
 * the choice. A click on an entry travels as ColorPicked to TColorButton, which hides the menu and
 * calls SetColor(); there the stored colour, the checked entry and the swatch are updated before
 * ColorChanged goes out. The entry for other colours leads through a queued call to the colour
 * dialog, whose result also ends in SetColor(). Colours are compared as TColor values, so a system
 * colour and a fixed one that look alike remain different choices.
 */
#include "insert/ColorButton.h"

#include "platform/SystemColors.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int Columns = 8;
constexpr QSize CellIcon(13, 13);

// The value carries an index rather than a shade: index 5 becomes 0xFF000005. ToQColor() finds the
// shade when a swatch is drawn.
constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0xFF000000u | unsigned(index));
}

// The name points to a literal that lives as long as the program; it becomes the entry's tooltip
// and accessible name.
struct NamedColor
{
    TColor color;
    const char16_t *name;
};

// The common colours of office palettes, eight to a row, dark to light.
const NamedColor CommonColors[] = {
    {RgbColor(0x00, 0x00, 0x00), u"Чёрный"},
    {RgbColor(0x99, 0x33, 0x00), u"Коричневый"},
    {RgbColor(0x33, 0x33, 0x00), u"Оливковый"},
    {RgbColor(0x00, 0x33, 0x00), u"Тёмно-зелёный"},
    {RgbColor(0x00, 0x33, 0x66), u"Тёмно-сизый"},
    {RgbColor(0x00, 0x00, 0x80), u"Тёмно-синий"},
    {RgbColor(0x33, 0x33, 0x99), u"Индиго"},
    {RgbColor(0x33, 0x33, 0x33), u"Серый 80%"},
    {RgbColor(0x80, 0x00, 0x00), u"Тёмно-красный"},
    {RgbColor(0xFF, 0x66, 0x00), u"Оранжевый"},
    {RgbColor(0x80, 0x80, 0x00), u"Коричнево-зелёный"},
    {RgbColor(0x00, 0x80, 0x00), u"Зелёный"},
    {RgbColor(0x00, 0x80, 0x80), u"Сине-зелёный"},
    {RgbColor(0x00, 0x00, 0xFF), u"Синий"},
    {RgbColor(0x66, 0x66, 0x99), u"Сине-серый"},
    {RgbColor(0x80, 0x80, 0x80), u"Серый 50%"},
    {RgbColor(0xFF, 0x00, 0x00), u"Красный"},
    {RgbColor(0xFF, 0x99, 0x00), u"Светло-оранжевый"},
    {RgbColor(0x99, 0xCC, 0x00), u"Травяной"},
    {RgbColor(0x33, 0x99, 0x66), u"Цвет морской волны"},
    {RgbColor(0x33, 0xCC, 0xCC), u"Аквамарин"},
    {RgbColor(0x33, 0x66, 0xFF), u"Светло-синий"},
    {RgbColor(0x80, 0x00, 0x80), u"Фиолетовый"},
    {RgbColor(0x96, 0x96, 0x96), u"Серый 40%"},
    {RgbColor(0xFF, 0x00, 0xFF), u"Лиловый"},
    {RgbColor(0xFF, 0xCC, 0x00), u"Золотистый"},
    {RgbColor(0xFF, 0xFF, 0x00), u"Жёлтый"},
    {RgbColor(0x00, 0xFF, 0x00), u"Ярко-зелёный"},
    {RgbColor(0x00, 0xFF, 0xFF), u"Бирюзовый"},
    {RgbColor(0x00, 0xCC, 0xFF), u"Голубой"},
    {RgbColor(0x99, 0x33, 0x66), u"Сливовый"},
    {RgbColor(0xC0, 0xC0, 0xC0), u"Серый 25%"},
    {RgbColor(0xFF, 0x99, 0xCC), u"Розовый"},
    {RgbColor(0xFF, 0xCC, 0x99), u"Светло-коричневый"},
    {RgbColor(0xFF, 0xFF, 0x99), u"Светло-жёлтый"},
    {RgbColor(0xCC, 0xFF, 0xCC), u"Бледно-зелёный"},
    {RgbColor(0xCC, 0xFF, 0xFF), u"Светло-бирюзовый"},
    {RgbColor(0x99, 0xCC, 0xFF), u"Бледно-голубой"},
    {RgbColor(0xCC, 0x99, 0xFF), u"Сиреневый"},
    {RgbColor(0xFF, 0xFF, 0xFF), u"Белый"},
};

// The system colours by index (25 has no colour); they follow the desktop's
// colour scheme.
const NamedColor SystemColors[] = {
    {SystemColor(0), u"Полоса прокрутки"},
    {SystemColor(1), u"Рабочий стол"},
    {SystemColor(2), u"Заголовок активного окна"},
    {SystemColor(3), u"Заголовок неактивного окна"},
    {SystemColor(4), u"Меню"},
    {SystemColor(5), u"Окно"},
    {SystemColor(6), u"Рамка окна"},
    {SystemColor(7), u"Текст меню"},
    {SystemColor(8), u"Текст окна"},
    {SystemColor(9), u"Текст заголовка"},
    {SystemColor(10), u"Граница активного окна"},
    {SystemColor(11), u"Граница неактивного окна"},
    {SystemColor(12), u"Фон многодокументного окна"},
    {SystemColor(13), u"Выделение"},
    {SystemColor(14), u"Выделенный текст"},
    {SystemColor(15), u"Поверхность кнопки"},
    {SystemColor(16), u"Тень кнопки"},
    {SystemColor(17), u"Недоступный текст"},
    {SystemColor(18), u"Текст кнопки"},
    {SystemColor(19), u"Текст неактивного заголовка"},
    {SystemColor(20), u"Светлая грань кнопки"},
    {SystemColor(21), u"Тёмная тень объёмных элементов"},
    {SystemColor(22), u"Светлая грань объёмных элементов"},
    {SystemColor(23), u"Текст подсказки"},
    {SystemColor(24), u"Фон подсказки"},
    {SystemColor(26), u"Гиперссылка"},
    {SystemColor(27), u"Градиент активного заголовка"},
    {SystemColor(28), u"Градиент неактивного заголовка"},
    {SystemColor(29), u"Выделение в меню"},
    {SystemColor(30), u"Полоса меню"},
};

// A filled box of the colour as it shows on screen; no colour is a white
// box crossed out.
QPixmap Swatch(TColor color, QSize size)
{
    QPixmap pixmap(size);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // One less than the pixmap each way, because a one-pixel outline reaches one pixel beyond the
    // rectangle's size. For 13 by 13 the box is 12 by 12 and its outline ends on pixel 12; a
    // full-size box would lose its right and bottom lines.
    const QRect box(0, 0, size.width() - 1, size.height() - 1);
    painter.fillRect(box, ToQColor(color));
    // Drawn before the frame, which then covers both ends of the line.
    if (color == clNone) {
        painter.setPen(Qt::red);
        painter.drawLine(box.bottomLeft(), box.topRight());
    }
    painter.setPen(Qt::gray);
    painter.drawRect(box);
    return pixmap;
}

// The grid has no parent yet; addLayout() in the palette's constructor takes it over.
QGridLayout *NewGrid()
{
    auto *grid = new QGridLayout;
    grid->setSpacing(1);
    return grid;
}

} // namespace

TColorPalette::TColorPalette(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);

    // Turns a small cell into a full-width entry with its caption beside the icon.
    const auto wide = [](QToolButton *button, const QString &text) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    };

    // The order of the NewEntry() calls is the order of m_entries, and Colors() relies on it to
    // give the common colours before the system ones.
    DefaultButton = NewEntry(clDefault, QStringLiteral("Автоматически"));
    wide(DefaultButton, QStringLiteral("Автоматически"));
    layout->addWidget(DefaultButton);

    // Taking the table by reference to its own array type keeps its length, so one lambda walks
    // both tables.
    const auto addGrid = [&](const auto &colors) {
        QGridLayout *grid = NewGrid();
        int i = 0;
        for (const NamedColor &entry : colors) {
            // Fills row by row: entry 10 lands in row 1, column 2. The 40 common colours make five
            // full rows; the 30 system colours make three and a row of six.
            grid->addWidget(NewEntry(entry.color, QString::fromUtf16(entry.name)), i / Columns, i % Columns);
            ++i;
        }
        layout->addLayout(grid);
    };
    addGrid(CommonColors);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    addGrid(SystemColors);

    NoneButton = NewEntry(clNone, QStringLiteral("Без цвета"));
    wide(NoneButton, QStringLiteral("Без цвета"));
    layout->addWidget(NoneButton);

    // Made without NewEntry() because it stands for no colour: it is not checkable, and Cell() and
    // SetCurrent() never see it.
    MoreButton = new QToolButton(this);
    MoreButton->setAutoRaise(true);
    MoreButton->setToolTip(QStringLiteral("Другие цвета"));
    wide(MoreButton, QStringLiteral("Другие цвета..."));
    layout->addWidget(MoreButton);
    connect(MoreButton, &QToolButton::clicked, this, &TColorPalette::MoreColorsClicked);
}

// The button becomes a child of the palette and is recorded in m_entries, but the caller still has
// to put it into a layout.
QToolButton *TColorPalette::NewEntry(TColor color, const QString &hint)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setIconSize(CellIcon);
    button->setIcon(Swatch(color, CellIcon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // A click never unmarks the current colour: marking follows SetCurrent.
    connect(button, &QToolButton::clicked, this, [this, button, color] {
        // A checkable button has already toggled itself when clicked arrives, so toggling once
        // more restores its state. This matters when the current colour is picked again:
        // SetColor() returns early then, and nothing else would put the mark back.
        button->setChecked(!button->isChecked());
        emit ColorPicked(color);
    });
    m_entries.emplace_back(color, button);
    return button;
}

QToolButton *TColorPalette::Cell(TColor color) const
{
    for (const auto &[entryColor, button] : m_entries) {
        if (entryColor == color)
            return button;
    }
    return nullptr;
}

std::vector<TColor> TColorPalette::Colors() const
{
    std::vector<TColor> colors;
    for (const auto &[color, button] : m_entries) {
        // The two wide entries share the list with the grid cells and are left out here, which
        // leaves 70 colours.
        if (color != clDefault && color != clNone)
            colors.push_back(color);
    }
    return colors;
}

void TColorPalette::SetCurrent(TColor color)
{
    // Sets every entry, so the old mark goes as the new one comes; a colour from the dialog that
    // no entry has leaves all of them unmarked.
    for (const auto &[entryColor, button] : m_entries)
        button->setChecked(entryColor == color);
}

TColorButton::TColorButton(QWidget *parent) : QToolButton(parent)
{
    PaletteMenu = new QMenu(this);
    // The caption the palette would carry as a window of its own; it has no
    // drag bar, so it stays a drop-down.
    PaletteMenu->setTitle(QStringLiteral("Обычный текст"));
    PaletteMenu->setWindowTitle(QStringLiteral("Обычный текст"));
    PaletteMenu->setTearOffEnabled(false);
    // The action belongs to the menu and takes over the palette as its default widget, so the
    // whole chain goes with the button.
    auto *paletteAction = new QWidgetAction(PaletteMenu);
    Palette = new TColorPalette(PaletteMenu);
    paletteAction->setDefaultWidget(Palette);
    PaletteMenu->addAction(paletteAction);

    setMenu(PaletteMenu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(Palette, &TColorPalette::ColorPicked, this, &TColorButton::PaletteColorPicked);
    connect(Palette, &TColorPalette::MoreColorsClicked, this, &TColorButton::PaletteMoreColorsClicked);
    // SetColor() would return early for the initial colour, so the mark and the swatch are set
    // directly.
    Palette->SetCurrent(m_color);
    ShowSwatch();
}

void TColorButton::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Palette->SetCurrent(color);
    ShowSwatch();
    // Emitted last, so a slot that asks for Color() or looks at the palette finds the new state.
    emit ColorChanged(color);
}

void TColorButton::resizeEvent(QResizeEvent *event)
{
    QToolButton::resizeEvent(event);
    // The pixmap is drawn for an exact size, so a new button size needs a new one.
    ShowSwatch();
}

void TColorButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // System colours follow the desktop's scheme.
    if (event->type() == QEvent::PaletteChange)
        ShowSwatch();
}

void TColorButton::PaletteColorPicked(TColor color)
{
    // A click inside a widget action does not close the menu by itself. Hiding it first also means
    // slots of ColorChanged run with the drop-down gone.
    PaletteMenu->hide();
    SetColor(color);
}

void TColorButton::PaletteMoreColorsClicked()
{
    PaletteMenu->hide();
    // The chooser runs after the drop-down's own event loop has ended.
    QMetaObject::invokeMethod(this, &TColorButton::ChooseOtherColor, Qt::QueuedConnection);
}

void TColorButton::ChooseOtherColor()
{
    QColorDialog dialog(ToQColor(m_color), window());
    dialog.setWindowTitle(QStringLiteral("Другие цвета"));
    // selectedColor() is valid only after OK; cancelling leaves the colour as it was and emits
    // nothing.
    if (dialog.exec() == QDialog::Accepted)
        SetColor(FromQColor(dialog.selectedColor()));
}

void TColorButton::ShowSwatch()
{
    // Room is left on the right for the drop-down arrow.
    const QSize size(std::max(8, width() - 22), std::max(6, height() - 10));
    // A button of 60 by 24 gets a swatch of 38 by 14; one of 20 by 12 falls back to the minimum of
    // 8 by 6, as the subtraction would give a negative width.
    setIconSize(size);
    setIcon(Swatch(m_color, size));
}

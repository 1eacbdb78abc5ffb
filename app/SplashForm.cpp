/*
 * Builds a fixed-size, frameless splash window in its constructor, with title labels, a percentage
 * gauge and a loading caption in one column, centred on the primary screen. Start-up code then
 * passes percentages to SetProgress, which repaints the gauge synchronously and so needs no
 * running event loop. The child widgets belong to the window through Qt parenting and go with it.
 */
#include "app/SplashForm.h"

#include "platform/Fonts.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel *CentredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TSplashF::TSplashF(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Загрузка..."));
    setFixedSize(278, 168);
    setFont(TahomaFont(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(92, 136, 205)); // colour value 13469532
    // Labels inherit this black; sLabelFX1 and sLabelFX2 override it with their style sheets.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    sLabelFX1 = CentredLabel(QStringLiteral("Kestrin SoftWare"), this);
    sLabelFX1->setFont(TahomaFont(19, true));
    sLabelFX1->setStyleSheet(QStringLiteral("color: red;"));
    Label1 = CentredLabel(QStringLiteral("представляет"), this);
    Label2 = CentredLabel(QStringLiteral("специально для Lumeridge"), this);
    sLabelFX2 = CentredLabel(QStringLiteral("Lumeridge VizeZevura"), this);
    sLabelFX2->setFont(TahomaFont(21, true));
    sLabelFX2->setStyleSheet(QStringLiteral("color: blue;"));
    auto *shadow = new QGraphicsDropShadowEffect(sLabelFX2);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(2);
    shadow->setOffset(2, 2);
    sLabelFX2->setGraphicsEffect(shadow);

    Gauge1 = new QProgressBar(this);
    Gauge1->setFixedSize(233, 18);
    Gauge1->setRange(0, 100);
    // A new QProgressBar starts below its minimum and shows no percentage, so this makes it read
    // 0% from the first paint.
    Gauge1->setValue(0);
    Gauge1->setFormat(QStringLiteral("%p%"));
    Gauge1->setAlignment(Qt::AlignCenter);
    QPalette gaugePalette = Gauge1->palette();
    // 184944 is 0x02D270 with red in the lowest byte, hence red 0x70, green 0xD2, blue 0x02.
    gaugePalette.setColor(QPalette::Highlight, QColor(0x70, 0xD2, 0x02)); // fore colour value 184944
    Gauge1->setPalette(gaugePalette);
    Label3 = CentredLabel(QStringLiteral("Загрузка..."), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    for (QWidget *w : {static_cast<QWidget *>(sLabelFX1), static_cast<QWidget *>(Label1),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(sLabelFX2)})
        layout->addWidget(w);
    layout->addWidget(Gauge1, 0, Qt::AlignHCenter);
    layout->addWidget(Label3);

    // Relies on the fixed size set above: on a 1920x1080 screen at the origin, (959, 539) minus
    // (138, 83) puts the corner at (821, 456). With no screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashF::SetProgress(int percent)
{
    // QProgressBar ignores a value outside 0 to 100 instead of clamping it, so 101 leaves the
    // gauge where it was.
    Gauge1->setValue(percent);
    // The gauge alone: the rest is as it was, and the shadowed title costs
    // a blur each time it is painted.
    Gauge1->repaint();
}

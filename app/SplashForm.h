// TSplashF: the borderless splash window with the start-up gauge.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TSplashF : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashF(QWidget *parent = nullptr);

    // Sets the gauge and paints the window at once, so the gauge is seen to
    // move while start-up keeps the event loop busy.
    void SetProgress(int percent);

    QLabel *sLabelFX1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *sLabelFX2 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QLabel *Label3 = nullptr;
};

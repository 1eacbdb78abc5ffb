// Typing any text, and answering a drop-down from inside its own event
// loop (modal windows are answered with tests/common/ModalWatcher.h).
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls act with the next drop-down (popup) once it is on screen.
inline void WhenPopup(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(popup);
    });
    timer->start();
}

// QTest::keyClicks takes Latin-1 only; other characters are typed as key
// events that carry the character as their text.
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

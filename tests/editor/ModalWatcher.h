// Answers the modal windows that a command opens while a test runs it: each
// window that comes up goes to the next queued handler; one that nobody
// expected is recorded and rejected, so a test never hangs on it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QQueue>
#include <QTimer>

#include <functional>

class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    struct Box
    {
        QString title;
        QString text;
        QStringList buttons;
    };

    ModalWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
        m_timer.start(10);
    }

    void Expect(Handler handler) { m_handlers.enqueue(std::move(handler)); }

    // Expects a message box and presses the button with the given text.
    void Answer(const QString &buttonText)
    {
        Expect([this, buttonText](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box) {
                m_unexpected << QStringLiteral("not a message box: %1").arg(widget->windowTitle());
                qobject_cast<QDialog *>(widget)->reject();
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == buttonText) {
                    button->click();
                    return;
                }
            }
            m_unexpected << QStringLiteral("no button %1 in \"%2\"").arg(buttonText, box->text());
            box->reject();
        });
    }

    // Message boxes seen, in order.
    QList<Box> boxes;

    int Pending() const { return int(m_handlers.size()); }
    QStringList Unexpected() const { return m_unexpected; }

protected:
    // A window shown again (the same dialog run twice) is a new question.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == m_handled) {
            m_handled->removeEventFilter(this);
            m_handled = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Poll()
    {
        QWidget *widget = QApplication::activeModalWidget();
        if (!widget) {
            m_handled = nullptr;
            return;
        }
        // A progress window is feedback, not a question.
        if (widget == m_handled || qobject_cast<QProgressDialog *>(widget) || !widget->isVisible())
            return;
        m_handled = widget;
        widget->installEventFilter(this);
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            Box seen{box->windowTitle(), box->text(), {}};
            for (QAbstractButton *button : box->buttons())
                seen.buttons << button->text();
            boxes << seen;
        }
        if (m_handlers.isEmpty()) {
            m_unexpected << QStringLiteral("unexpected window \"%1\"").arg(widget->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
            else
                widget->close();
            return;
        }
        m_handlers.dequeue()(widget);
    }

    QTimer m_timer;
    QQueue<Handler> m_handlers;
    QPointer<QWidget> m_handled;
    QStringList m_unexpected;
};

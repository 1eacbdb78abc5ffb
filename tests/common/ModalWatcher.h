// The one way the tests answer the modal windows a command opens (message
// boxes, file and colour choosers, the program's own dialogs): each window
// that comes up goes to the next queued handler, from inside its own event
// loop, while the command under test waits in exec(). A window nobody
// expected is recorded and rejected, so a test never hangs on it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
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
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    ModalWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
        m_timer.start(10);
    }

    // The next modal window, whatever it is.
    void Expect(Handler handler) { m_handlers.enqueue(std::move(handler)); }

    // The next modal window, which must be a Dialog (or derived from it).
    template <typename Dialog>
    void Expect(std::function<void(Dialog *)> handler)
    {
        Expect([this, handler](QWidget *widget) {
            if (auto *dialog = qobject_cast<Dialog *>(widget))
                return handler(dialog);
            Refuse(widget, QStringLiteral("not a %1: \"%2\"")
                               .arg(QString::fromLatin1(Dialog::staticMetaObject.className()), widget->windowTitle()));
        });
    }

    // Expects a message box and presses the button with the given text.
    void Answer(const QString &buttonText)
    {
        Expect<QMessageBox>([this, buttonText](QMessageBox *box) {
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

    // Expects a file chooser and picks path in it; an empty path cancels it.
    void AnswerFile(const QString &path)
    {
        Expect<QFileDialog>([path](QFileDialog *dialog) {
            if (path.isEmpty())
                return static_cast<QDialog *>(dialog)->reject();
            ChooseFile(dialog, path);
        });
    }

    // Picks path in a file chooser and presses its OK.
    static void ChooseFile(QFileDialog *dialog, const QString &path)
    {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    }

    // Expects any modal window and closes it as Escape would.
    void Reject()
    {
        Expect([](QWidget *widget) {
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
            else
                widget->close();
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
    void Refuse(QWidget *widget, const QString &why)
    {
        m_unexpected << why;
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            dialog->reject();
        else
            widget->close();
    }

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
            Box shown{box->windowTitle(), box->text(), {}, box->icon()};
            for (QAbstractButton *button : box->buttons())
                shown.buttons << button->text();
            boxes << shown;
        }
        if (m_handlers.isEmpty())
            return Refuse(widget, QStringLiteral("unexpected window \"%1\"").arg(widget->windowTitle()));
        m_handlers.dequeue()(widget);
    }

    QTimer m_timer;
    QQueue<Handler> m_handlers;
    QPointer<QWidget> m_handled;
    QStringList m_unexpected;
};

#include "editor/FinishForm.h"

#include "platform/Fonts.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <limits>

TFinishF::TFinishF(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Преобразование"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(TahomaFont(11));
    setFixedSize(351, 112);

    Label1 = new QLabel(QStringLiteral("Готовый текст:"), this);
    Label1->setGeometry(15, 8, 321, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(15, 26, 321, 22);
    // A line edit silently cuts its text to 32767 characters by default; a
    // joined page may be far longer.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->installEventFilter(this);
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(QStringLiteral("Нажмите \"OK\" для копирования текста"), this);
    Label2->setGeometry(15, 54, 321, 16);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(138, 78, 75, 25);
    Button1->setDefault(true);

    connect(Button1, &QPushButton::clicked, this, &TFinishF::Button1Click);
}

void TFinishF::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

// A click into the field while it does not have the focus selects all of it,
// so the text can be copied at once. By the time the press arrives the focus
// has already moved, so the focus change tells whether a click brought it;
// the line edit's own press and release handling would place the caret or
// drop a selection, so the selection comes after them.
bool TFinishF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::FocusIn) {
            m_clickWithoutFocus = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        } else if (event->type() == QEvent::FocusOut) {
            m_clickWithoutFocus = false;
        } else if (event->type() == QEvent::MouseButtonRelease && m_clickWithoutFocus) {
            m_clickWithoutFocus = false;
            QMetaObject::invokeMethod(this, &TFinishF::Edit1Click, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFinishF::Edit1Click()
{
    Edit1->selectAll();
}

void TFinishF::Button1Click()
{
    Edit1->selectAll();
    Edit1->copy();
    accept();
}

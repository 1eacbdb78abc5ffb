#include "insert/InsertDialog.h"

#include "platform/Fonts.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int Margin = 8;

} // namespace

TInsertDialog::TInsertDialog(const QString &caption, QSize clientSize, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setFont(TahomaFont(11));
    // A fixed border: no resizing, and no maximise button where the window
    // manager honours the hint.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(clientSize);

    const int top = clientSize.height() - Margin - ButtonHeight;
    const int right = clientSize.width() - Margin;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(right - 2 * ButtonWidth - 6, top, ButtonWidth, ButtonHeight);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setGeometry(right - ButtonWidth, top, ButtonWidth, ButtonHeight);
    connect(Button2, &QPushButton::clicked, this, &TInsertDialog::Button2Click);
    // An unparented dialog that has not been moved is centred on the screen
    // each time it is shown (QDialog::adjustPosition).
}

std::optional<QString> TInsertDialog::Execute()
{
    exec();
    return m_result;
}

void TInsertDialog::AcceptWith(const QString &construct)
{
    m_result = construct;
    accept();
}

void TInsertDialog::SetTabOrder(std::initializer_list<QWidget *> controls)
{
    if (controls.size() > 0)
        SetInitialFocus(*controls.begin());
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    if (previous)
        setTabOrder(previous, Button1);
    setTabOrder(Button1, Button2);
}

// The dialog opens with the cursor in its first field, its kept text
// selected so that typing replaces it (the default button would otherwise
// take the focus and swallow what the user types).
void TInsertDialog::showEvent(QShowEvent *event)
{
    m_result.reset();
    QDialog::showEvent(event);
    if (m_initialFocus)
        m_initialFocus->setFocus(Qt::TabFocusReason);
}

QLabel *TInsertDialog::NewLabel(const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, this);
    label->setGeometry(geometry);
    return label;
}

void TInsertDialog::Button2Click()
{
    reject();
}

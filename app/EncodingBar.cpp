/*
 * Builds a hidden strip with a message and two buttons; ShowFor() puts the file name in and
 * reveals it, and either button hides it again. The bar reads no file itself: accepting only emits
 * ReinterpretRequested for whoever is connected.
 */
#include "app/EncodingBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TEncodingBar::TEncodingBar(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // A child widget does not fill its own background by default, so the tint below would not
    // show.
    setAutoFillBackground(true);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCE));
    // Fixed along with the pale background: a dark theme's light text would be unreadable on it.
    tinted.setColor(QPalette::WindowText, Qt::black);
    setPalette(tinted);

    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    // A file name containing markup, such as <b>, is shown literally.
    Label1->setTextFormat(Qt::PlainText);
    ButtonUtf8 = new QPushButton(QStringLiteral("Читать как UTF-8"), this);
    ButtonUtf8->setToolTip(QStringLiteral("Прочитать файл заново в кодировке UTF-8. Файл на диске не меняется, "
                                          "пока вы не сохраните страницу (она будет записана в Windows-1251)."));
    ButtonClose = new QPushButton(QStringLiteral("Оставить как есть"), this);
    // Enter in the memo must never press one of them.
    ButtonUtf8->setAutoDefault(false);
    ButtonClose->setAutoDefault(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(Label1, 1);
    layout->addWidget(ButtonUtf8);
    layout->addWidget(ButtonClose);

    connect(ButtonUtf8, &QPushButton::clicked, this, &TEncodingBar::ButtonUtf8Click);
    connect(ButtonClose, &QPushButton::clicked, this, &TEncodingBar::ButtonCloseClick);
    hide();
}

void TEncodingBar::ShowFor(const QString &fileName)
{
    Label1->setText(QStringLiteral("Файл «%1», похоже, записан в кодировке UTF-8, а страницы сайта пишутся в "
                                   "Windows-1251, поэтому русские буквы могут выглядеть неправильно.")
                        .arg(fileName));
    show();
}

void TEncodingBar::ButtonUtf8Click()
{
    // Hidden before the signal, so a directly connected slot that calls ShowFor() again leaves the
    // bar visible.
    hide();
    emit ReinterpretRequested();
}

void TEncodingBar::ButtonCloseClick()
{
    hide();
}

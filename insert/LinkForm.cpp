/*
 * Collects a link's text and address and hands back the finished markup on OK. The radio buttons
 * only preset the address with a prefix; the choice itself is not passed on, so what the address
 * field holds at OK decides the link.
 */
#include "insert/LinkForm.h"

#include "markup/MarkupBuilder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString UrlPrefix = QStringLiteral("http://");
const QString MailPrefix = QStringLiteral("mailto:");

} // namespace

TLinkF::TLinkF(QWidget *parent) : TInsertDialog(QStringLiteral("Ссылка"), QSize(302, 136), parent)
{
    Label1 = NewLabel(QStringLiteral("Текст ссылки:"), QRect(8, 5, 286, 14));
    EditText = new QLineEdit(this);
    EditText->setGeometry(8, 20, 286, 21);
    RadioButton1 = new QRadioButton(QStringLiteral("URL"), this);
    RadioButton1->setGeometry(8, 45, 70, 17);
    // Checked before the signals are connected, so no slot runs here; EditLink gets the matching
    // prefix from its constructor.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("E-mail"), this);
    RadioButton2->setGeometry(84, 45, 90, 17);
    Label2 = NewLabel(QStringLiteral("Адрес:"), QRect(8, 64, 286, 14));
    EditLink = new QLineEdit(UrlPrefix, this);
    EditLink->setGeometry(8, 79, 286, 21);
    SetTabOrder({EditText, RadioButton1, RadioButton2, EditLink});

    // Only a change of choice resets the address; clicking the choice that
    // is already made keeps what was typed.
    connect(RadioButton1, &QRadioButton::toggled, this, &TLinkF::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::toggled, this, &TLinkF::RadioButton2Click);
    connect(Button1, &QPushButton::clicked, this, &TLinkF::Button1Click);
}

void TLinkF::RadioButton1Click(bool checked)
{
    // toggled also fires for the button being switched off, with false; without this test both
    // slots would write the address.
    if (checked)
        EditLink->setText(UrlPrefix);
}

void TLinkF::RadioButton2Click(bool checked)
{
    if (checked)
        EditLink->setText(MailPrefix);
}

void TLinkF::Button1Click()
{
    AcceptWith(MarkupBuilder::Link(EditLink->text(), EditText->text()));
}

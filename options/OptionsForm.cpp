/*
 * Builds the options dialog and ties its controls to the options model in both directions. A model
 * signal makes ShowOptions() refresh the controls, and a change in a control goes straight into
 * the model. FormCreate() has to run before anything is saved: it reads the stored options and has
 * the vault turn the stored password into text. From then on done() and the destructor write the
 * model back, with the vault deciding what becomes of the stored password.
 */
#include "options/OptionsForm.h"

#include "core/UserOptionsModel.h"
#include "options/UserOptions.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TOptionsF::TOptionsF(TUserOptionsModel &options, QWidget *parent) : QDialog(parent), m_options(options)
{
    setWindowTitle(QStringLiteral("Настройки"));
    setFont(TahomaFont(11));

    GroupBox1 = new QGroupBox(QStringLiteral("Персональня страница"), this);
    Label1 = new QLabel(QStringLiteral("Логин:"), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(QStringLiteral("Пароль:"), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the style's own choice.
    Edit2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Label2->setBuddy(Edit2);
    auto *fields = new QFormLayout(GroupBox1);
    fields->addRow(Label1, Edit1);
    fields->addRow(Label2, Edit2);

    CheckBox1 = new QCheckBox(QStringLiteral("Загружать изображения"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Обновлять браузер при запуске"), this);

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    // Enter pressed in either line edit triggers this button.
    Button2->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    layout->addStretch();
    layout->addLayout(buttons);

    // A fixed dialog: 264 x 175, or what the fonts of this desktop need.
    const QSize hint = sizeHint();
    // Each side is chosen separately: a hint of 300 x 150 gives 300 x 175. The hint is complete
    // only once the layout holds all the controls.
    setFixedSize(std::max(264, hint.width()), std::max(175, hint.height()));

    // Filled before the control signals are connected, so this first fill writes nothing back to
    // the model.
    ShowOptions();
    connect(&m_options, &TUserOptionsModel::LoginChanged, this, &TOptionsF::ShowOptions);
    connect(&m_options, &TUserOptionsModel::PasswordChanged, this, &TOptionsF::ShowOptions);
    connect(&m_options, &TUserOptionsModel::ImagesChanged, this, &TOptionsF::ShowOptions);
    connect(&m_options, &TUserOptionsModel::RefreshBrowserChanged, this, &TOptionsF::ShowOptions);
    // Changed, not edited or clicked: a value set by the program counts too.
    connect(Edit1, &QLineEdit::textChanged, this, &TOptionsF::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TOptionsF::Edit2Change);
    connect(CheckBox1, &QCheckBox::toggled, this, &TOptionsF::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TOptionsF::CheckBox2Click);
    connect(Button2, &QPushButton::clicked, this, &TOptionsF::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TOptionsF::Button1Click);
}

TOptionsF::~TOptionsF()
{
    // An exception leaving a destructor would end the program, so RunCommand() turns it into an
    // error box. The model is still read here and must outlive the dialog.
    if (m_created)
        RunCommand([this] { FormDestroy(); });
}

QString TOptionsF::PasswordNotSavedText()
{
    return QStringLiteral("Хранилище паролей недоступно (его нет или оно заблокировано), поэтому пароль не будет "
                          "сохранён: он действует только до выхода из программы.");
}

void TOptionsF::FormCreate()
{
    const UserOptions options = UserOptionsKey::Read();
    m_options.SetLogin(options.login);
    // Load() also records what kind of value was stored; Save() relies on that record later.
    m_options.SetPassword(m_vault.Load(options.password));
    m_options.SetImages(options.images);
    m_options.SetRefreshBrowser(options.refreshBrowser);
    // Set last: if reading throws, the destructor and done() do not overwrite the stored options
    // with a half-filled model.
    m_created = true;
}

void TOptionsF::FormDestroy()
{
    UserOptions options;
    options.login = m_options.Login();
    // Without a result the password stays an invalid QVariant and Write() skips it. An empty
    // QByteArray is still valid, so that one does overwrite the stored value.
    if (const auto password = m_vault.Save(m_options.Password()))
        options.password = *password;
    options.images = m_options.Images();
    options.refreshBrowser = m_options.RefreshBrowser();
    UserOptionsKey::Write(options);
}

void TOptionsF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TOptionsF::FormShow()
{
    Edit1->setFocus();
}

// accept(), reject(), Escape and the window's close button all end here, so each of them saves.
// FormClose() comes first because its warning needs the dialog still on screen.
void TOptionsF::done(int result)
{
    FormClose();
    // Kept now, not only at exit: a crash after the dialog loses nothing.
    if (m_created)
        RunCommand([this] { FormDestroy(); });
    QDialog::done(result);
}

// A password typed now is checked against the secret store while the dialog
// is still open, so the user learns at once that it will not be kept.
void TOptionsF::FormClose()
{
    if (m_toldNotSaved)
        return;
    const QString password = m_options.Password();
    // IsNew() is asked first, so an untouched password never makes the user wait for the secret
    // store.
    if (!m_vault.IsNew(password) || m_vault.CanSave(password))
        return;
    // Set before the box opens, because the box runs its own event loop and this method could be
    // entered again.
    m_toldNotSaved = true;
    QMessageBox::warning(this, ApplicationTitle(), PasswordNotSavedText());
}

void TOptionsF::ShowOptions()
{
    // The comparison ends the circle of control, model and control, and spares the cursor:
    // setText() would move it to the end after a key typed in the middle.
    if (Edit1->text() != m_options.Login())
        Edit1->setText(m_options.Login());
    if (Edit2->text() != m_options.Password())
        Edit2->setText(m_options.Password());
    // setChecked() emits toggled only on a real change, so no comparison is needed here.
    CheckBox1->setChecked(m_options.Images());
    CheckBox2->setChecked(m_options.RefreshBrowser());
}

void TOptionsF::Edit1Change()
{
    m_options.SetLogin(Edit1->text());
}

void TOptionsF::Edit2Change()
{
    // Runs at each keystroke, so the model briefly holds partial passwords; the vault sees the
    // text only when the dialog closes or the options are saved.
    m_options.SetPassword(Edit2->text());
}

void TOptionsF::CheckBox1Click()
{
    m_options.SetImages(CheckBox1->isChecked());
}

void TOptionsF::CheckBox2Click()
{
    m_options.SetRefreshBrowser(CheckBox2->isChecked());
}

void TOptionsF::Button2Click()
{
    accept();
}

void TOptionsF::Button1Click()
{
    reject();
}

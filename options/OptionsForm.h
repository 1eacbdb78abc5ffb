// TOptionsF: the options dialog: the site login and password for the
// personal page, and whether the browser loads images and the site at start.
// It shows and edits the user's options model (a change is in force at
// once), loads the model from the per-user options at start-up and saves it
// there at exit.
#pragma once

#include "options/PasswordVault.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TUserOptionsModel;

class TOptionsF : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsF(TUserOptionsModel &options, QWidget *parent = nullptr);
    ~TOptionsF() override;

    // Loads the per-user options into the model. Runs once, after whoever
    // follows the model has connected: a stored image flag that differs from
    // the model's is announced through it. Until it has run, destruction
    // saves nothing.
    void FormCreate();
    // Writes the model to the per-user options; throws Failure when the
    // store refuses. Runs when the dialog closes and from the destructor.
    void FormDestroy();

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // login
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr; // password
    QCheckBox *CheckBox1 = nullptr; // images
    QCheckBox *CheckBox2 = nullptr; // load the site at start
    QPushButton *Button2 = nullptr; // OK
    QPushButton *Button1 = nullptr; // Отмена

    // The text shown, once a run, when a typed password cannot be saved.
    static QString PasswordNotSavedText();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void Edit1Change();
    void Edit2Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button2Click();
    void Button1Click();

private:
    void FormShow();
    void FormClose();
    // The controls follow the model.
    void ShowOptions();

    TUserOptionsModel &m_options;
    PasswordVault m_vault;
    bool m_created = false;
    bool m_toldNotSaved = false;
};

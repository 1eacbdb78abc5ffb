// TOptionsF: the options dialog: the site login and password for the
// personal page, and whether the browser loads images and the site at start.
// The values live in its controls for the whole run; the browser reads them
// from there.
#pragma once

#include "options/PasswordVault.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TOptionsF : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsF(QWidget *parent = nullptr);
    ~TOptionsF() override;

    // Loads the per-user options into the controls. Runs once, after
    // whoever follows ImagesChanged has connected: a stored image flag that
    // differs from the box's state is announced through it. Until it has
    // run, destruction saves nothing.
    void FormCreate();
    // Writes the controls to the per-user options; throws Failure when the
    // store refuses. Runs from the destructor.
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

signals:
    // The browser downloads images exactly when enabled.
    void ImagesChanged(bool enabled);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void CheckBox1Click();
    void Button2Click();
    void Button1Click();

private:
    void FormShow();
    void FormClose();

    PasswordVault m_vault;
    bool m_created = false;
    bool m_toldNotSaved = false;
};

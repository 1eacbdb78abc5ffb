// TRecoveryF: offers the pages that a program which ended without saving
// left behind: restore one, look at it beside the file on disk, or discard.
// Nothing is deleted until the user says so; closing keeps the copies for
// the next start.
#pragma once

#include "app/RecoveryStore.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TRecoveryF : public QDialog
{
    Q_OBJECT

public:
    TRecoveryF(TRecoveryStore &store, std::vector<RecoveryCopy> copies, QWidget *parent = nullptr);

    // The copy the user chose to restore; it has already been adopted by the
    // store. Empty when the user restored none.
    const std::optional<RecoveryCopy> &Restored() const { return m_restored; }

    // How a copy is named in the list.
    static QString Describe(const RecoveryCopy &copy);

    QLabel *Label1 = nullptr;
    QListWidget *ListCopies = nullptr;
    QPushButton *ButtonRestore = nullptr;
    QPushButton *ButtonView = nullptr;
    QPushButton *ButtonDiscard = nullptr;
    QPushButton *ButtonLater = nullptr;

protected:
    void done(int result) override;

private slots:
    void ButtonRestoreClick();
    void ButtonViewClick();
    void ButtonDiscardClick();
    void ListCopiesCurrentRowChanged();

private:
    const RecoveryCopy *Current() const;

    TRecoveryStore &m_store;
    std::vector<RecoveryCopy> m_copies;
    std::optional<RecoveryCopy> m_restored;
};

// TRecoveryViewF: a recovered text beside the file it was based on, the
// lines that differ marked, the view on the first difference.
class TRecoveryViewF : public QDialog
{
    Q_OBJECT

public:
    TRecoveryViewF(const RecoveryCopy &copy, QWidget *parent = nullptr);

    QLabel *LabelDisk = nullptr;
    QLabel *LabelCopy = nullptr;
    QPlainTextEdit *MemoDisk = nullptr;
    QPlainTextEdit *MemoCopy = nullptr;
    QLabel *LabelSummary = nullptr;
    QPushButton *ButtonClose = nullptr;
};

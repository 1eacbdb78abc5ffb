// TPageKeeper: sees that the page is never lost. It keeps a recovery copy of
// unsaved text a moment after each change, offers the copies a crashed run
// left behind, and watches the page's file for changes made by another
// program, asking the user what to do when they meet unsaved text.
#pragma once

#include "app/PageDocument.h"
#include "app/RecoveryStore.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

class QWidget;

class TPageKeeper : public QObject
{
    Q_OBJECT

public:
    // The recovery copies live in folder; the questions are asked over window.
    TPageKeeper(TPageDocument &document, QWidget *window, const QString &folder, QObject *parent = nullptr);
    // A normal end of the program, after the user was asked about unsaved
    // text: the recovery copy goes. A crash never gets here.
    ~TPageKeeper() override;

    // What the user chose for a file changed on disk while the page has
    // unsaved changes.
    enum class Choice { Reload, Overwrite, Cancel };

    // Offers the recovery copies of runs that ended without saving; true
    // when one was restored into the page.
    bool OfferRecovery();

    // Compares the file on disk with the page and asks what to do when it
    // changed or went. Runs when the window is activated or the file changes.
    void CheckDisk();

    // Asks about a file changed on disk that a save would replace.
    Choice AskBeforeOverwrite();
    // Loads the file afresh, dropping the page's text.
    bool Reload();

    TRecoveryStore &Store() { return m_store; }

    // How long after the last change a copy is written, and how long a burst
    // of changes may put it off.
    static constexpr int CopyDelayMs = 2000;
    static constexpr int LongestDelayMs = 30000;

private slots:
    void DocumentContentsChanged();
    void DocumentModifiedChanged(bool modified);
    void DocumentFileNameChanged();
    void CopyTimerTimeout();
    void TextJoined();
    void WatcherFileChanged();

private:
    void Watch();

    TPageDocument &m_document;
    QWidget *m_window;
    TRecoveryStore m_store;
    QTimer m_copyTimer;
    QElapsedTimer m_unsavedSince; // the first change not yet in a copy
    // Saves (and loads) so far: a copy of text taken before one is dropped.
    qint64 m_saves = 0;
    // The next copy, its text being joined on a worker.
    QFutureWatcher<RecoveryCopy> m_joined;
    qint64 m_joinedSaves = -1;
    QFileSystemWatcher m_watcher;
    bool m_asking = false; // a question about the file is open
    FileStamp m_putOff;    // the change the user chose to decide about later
};

// Shows the progress of a large page going into the memo, over window.
TPageDocument::Progress LoadProgress(QWidget *window, const QString &fileName);

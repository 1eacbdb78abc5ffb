// The real main window for tests, its file dialogs answered from lists, and
// the small file and memo helpers its tests share.
#pragma once

#include "app/LMEditor.h"
#include "editor/Memo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTextDocument>

// The main window with its file dialogs answered from lists (an empty or
// missing answer cancels), or, with realDialogs set, the real ones.
class TestForm
{
public:
    TestForm()
    {
        window.SetFileDialogAnswer([this](TForm1::FileDialogKind kind) -> std::optional<QString> {
            ++(kind == TForm1::FileDialogKind::Open ? openAsked : saveAsked);
            if (realDialogs)
                return std::nullopt;
            QStringList &answers = kind == TForm1::FileDialogKind::Open ? openAnswers : saveAnswers;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }

    TForm1 *operator->() { return &window; }
    operator TForm1 &() { return window; }

    TForm1 window{SiteAddresses{}};
    QStringList openAnswers;
    QStringList saveAnswers;
    int openAsked = 0;
    int saveAsked = 0;
    bool realDialogs = false;
};

// Runs a command as a menu click does, through the event loop, so that a
// failure reaches the application's error box.
inline void Run(QAction *action)
{
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The memo's text with "\n" between lines, every character as it is held.
inline QString MemoText(const TForm1 &form)
{
    return form.Memo1->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// TRecentFiles: the pages last opened or saved, newest first, each once,
// at most a given number. The main window shows them in its "Файл" menu and
// keeps them in the settings file.
#pragma once

#include <QObject>
#include <QStringList>

class TRecentFiles : public QObject
{
    Q_OBJECT

public:
    explicit TRecentFiles(int limit, QObject *parent = nullptr);

    QStringList Files() const { return m_files; }

    // Each announces a change, and only a change.
    // Puts path first (taking it out from further down), dropping the
    // oldest past the limit.
    void Add(const QString &path);
    void Remove(const QString &path);
    void Clear();
    // Replaces the list (from the settings file): duplicates and entries
    // past the limit are left out.
    void SetFiles(const QStringList &files);

signals:
    void Changed();

private:
    void Set(QStringList files);

    int m_limit;
    QStringList m_files;
};

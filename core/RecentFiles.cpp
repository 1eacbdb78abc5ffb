/*
 * Every edit hands a complete new list to Set, which cleans it, stores it and announces it if it
 * differs.
 */
#include "core/RecentFiles.h"

TRecentFiles::TRecentFiles(int limit, QObject *parent) : QObject(parent), m_limit(limit)
{
}

void TRecentFiles::Set(QStringList files)
{
    files.removeDuplicates();
    // A null QString equals an empty one, so both go, before the cut, and take no place.
    files.removeAll(QString());
    if (files.size() > m_limit)
        files.resize(m_limit);
    if (files == m_files)
        return;
    m_files = std::move(files);
    emit Changed();
}

void TRecentFiles::Add(const QString &path)
{
    QStringList files = m_files;
    files.removeAll(path);
    files.prepend(path);
    Set(std::move(files));
}

void TRecentFiles::Remove(const QString &path)
{
    QStringList files = m_files;
    files.removeAll(path);
    Set(std::move(files));
}

void TRecentFiles::Clear()
{
    Set({});
}

void TRecentFiles::SetFiles(const QStringList &files)
{
    Set(files);
}

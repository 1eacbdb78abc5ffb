#include "nick/NickPreviewFile.h"

#include "platform/Failure.h"
#include "platform/PrivateFile.h"
#include "platform/ProductFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString PreviewFileName = QStringLiteral("lmnick.tmp");

} // namespace

QString NickPreviewFile()
{
    return ProductFolders::TempFolder() + u'/' + PreviewFileName;
}

void WriteNickPage(const QString &path, const QByteArray &bytes)
{
    // The folder tree is made at start-up; the user may have removed it since.
    PrivateFile::MakeFolder(QFileInfo(path).absolutePath());
    // Owner only, like the rest of the product folder.
    PrivateFile::MakeFile(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(QStringLiteral("Не удалось записать файл просмотра ника %1:\n%2")
                          .arg(QDir::toNativeSeparators(path), reason));
    }
}

#include "platform/ProductFolders.h"

#include "platform/PrivateFile.h"

#include <QDir>
#include <QStandardPaths>

namespace ProductFolders {
namespace {

const QString MakerFolder = QStringLiteral("Kestrin SoftWare");
const QString ProgramsFolder = QStringLiteral("Programs");
const QString ProductName = QStringLiteral("Lumeridge Page Editor");

QString ConfigRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

QString ProductFolder()
{
    return ConfigRoot() + u'/' + MakerFolder + u'/' + ProgramsFolder + u'/' + ProductName;
}

QString SettingsFolder()
{
    return ProductFolder() + QStringLiteral("/Settings");
}

QString TempFolder()
{
    return ProductFolder() + QStringLiteral("/Temp");
}

QString SettingsFile()
{
    return SettingsFolder() + QStringLiteral("/Settings.ini");
}

void Prepare()
{
    const QString maker = ConfigRoot() + u'/' + MakerFolder;
    const QString programs = maker + u'/' + ProgramsFolder;
    // The XDG folder itself may not exist yet on a fresh account. Owner only,
    // as the files kept in the tree.
    PrivateFile::MakeFolder(ConfigRoot());
    for (const QString &folder : {maker, programs, ProductFolder(), SettingsFolder(), TempFolder()})
        PrivateFile::MakeFolder(folder);
}

} // namespace ProductFolders

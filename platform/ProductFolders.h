// The product folder tree. It keeps the names of the Windows layout but is
// rooted in the user's configuration folder, where the user may write:
//   <config>/Kestrin SoftWare/Programs/Lumeridge Page Editor/{Settings,Temp}
#pragma once

#include <QString>

namespace ProductFolders {

QString ProductFolder();
QString SettingsFolder();
QString TempFolder();
QString SettingsFile(); // Settings/Settings.ini

// Creates the five folders one level at a time, in order, owner only (0700);
// a folder that exists or cannot be made is passed over silently.
void Prepare();

} // namespace ProductFolders

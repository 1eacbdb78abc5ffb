#include "app/SettingsFile.h"

#include "markup/ProfileInt.h"
#include "platform/Failure.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace SettingsFile {
namespace {

// Sections and keys, in the order they are read and written.
const QString PositionSection = QStringLiteral("Position");
const QString LeftKey = QStringLiteral("Left");
const QString WidthKey = QStringLiteral("Width");
const QString TopKey = QStringLiteral("Top");
const QString HeightKey = QStringLiteral("Height");
const QString SettingsSection = QStringLiteral("Settings");
const QString ReadOnlyKey = QStringLiteral("Read_Only");
const QString StatusBarKey = QStringLiteral("StatusBar");
const QString WordWrapKey = QStringLiteral("WordWrap");
const QString BrowserKey = QStringLiteral("Browser");
const QString FontKey = QStringLiteral("Font");
const QString SizeKey = QStringLiteral("Size");
const QString LastFolderKey = QStringLiteral("LastFolder");
// File1 is the newest.
const QString RecentSection = QStringLiteral("RecentFiles");
const QString RecentKey = QStringLiteral("File%1");
const QString MarkupCheckKey = QStringLiteral("MarkupCheck");
const QString PreviewKey = QStringLiteral("Preview");
const QString SpellingKey = QStringLiteral("Spelling");
// Read only: the program never writes these.
const QString AddressesSection = QStringLiteral("Addresses");
const QString SiteKey = QStringLiteral("Site");
const QString MakerSiteKey = QStringLiteral("MakerSite");
const QString MakerWapKey = QStringLiteral("MakerWap");
const QString HomePageKey = QStringLiteral("HomePage");
const QString SupportMailKey = QStringLiteral("SupportMail");

// Limits a damaged or hand-edited file cannot pass: a window too small to
// use, a font size no screen shows.
constexpr int MinWidth = 120;
constexpr int MinHeight = 90;
// Far past any desktop, yet a rectangle built from a position and a size
// in these limits cannot overflow an int.
constexpr int MaxCoordinate = 1'000'000;
constexpr int MaxSize = 1'000'000;
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 500;

QString Key(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

// A value QSettings parsed into something else (a list, for a text with a
// comma) is not a number; toString() then gives "" and so the default.
QString Text(const QSettings &ini, const QString &key)
{
    return ini.value(key).toString();
}

int ReadInt(const QSettings &ini, const QString &key, int fallback)
{
    return ParseProfileInt(Text(ini, key), fallback);
}

bool ReadBool(const QSettings &ini, const QString &key, bool fallback)
{
    return ParseProfileBool(Text(ini, key), fallback);
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A FIFO or device in the file's place is not read: it would block or
// never end. It reads as a missing file, an empty path.
QString ReadablePath(const QString &path)
{
    return PrivateFile::IsReadable(path) ? path : QString();
}

} // namespace

EditorSettings Read(const QString &path)
{
    const QSettings ini(ReadablePath(path), QSettings::IniFormat);
    const EditorSettings defaults;
    EditorSettings s;
    s.left = std::clamp(ReadInt(ini, Key(PositionSection, LeftKey), defaults.left), -MaxCoordinate, MaxCoordinate);
    s.width = std::clamp(ReadInt(ini, Key(PositionSection, WidthKey), defaults.width), MinWidth, MaxSize);
    s.top = std::clamp(ReadInt(ini, Key(PositionSection, TopKey), defaults.top), -MaxCoordinate, MaxCoordinate);
    s.height = std::clamp(ReadInt(ini, Key(PositionSection, HeightKey), defaults.height), MinHeight, MaxSize);
    s.readOnly = ReadBool(ini, Key(SettingsSection, ReadOnlyKey), defaults.readOnly);
    s.statusBar = ReadBool(ini, Key(SettingsSection, StatusBarKey), defaults.statusBar);
    s.wordWrap = ReadBool(ini, Key(SettingsSection, WordWrapKey), defaults.wordWrap);
    s.browser = ReadBool(ini, Key(SettingsSection, BrowserKey), defaults.browser);
    const QVariant font = ini.value(Key(SettingsSection, FontKey));
    s.fontName = font.isValid() ? font.toString() : defaults.fontName;
    s.fontSize = ReadInt(ini, Key(SettingsSection, SizeKey), defaults.fontSize);
    if (s.fontSize < MinFontSize || s.fontSize > MaxFontSize)
        s.fontSize = defaults.fontSize;
    if (const QString folder = Text(ini, Key(SettingsSection, LastFolderKey)); QDir::isAbsolutePath(folder))
        s.lastFolder = folder;
    for (int i = 1; i <= MaxRecentFiles; ++i) {
        const QString file = Text(ini, Key(RecentSection, RecentKey.arg(i)));
        if (QDir::isAbsolutePath(file) && !s.recentFiles.contains(file))
            s.recentFiles.append(file);
    }
    s.markupCheck = ReadBool(ini, Key(SettingsSection, MarkupCheckKey), defaults.markupCheck);
    s.preview = ReadBool(ini, Key(SettingsSection, PreviewKey), defaults.preview);
    s.spelling = ReadBool(ini, Key(SettingsSection, SpellingKey), defaults.spelling);
    return s;
}

SiteAddresses ReadAddresses(const QString &path)
{
    const QSettings ini(ReadablePath(path), QSettings::IniFormat);
    SiteAddresses addresses;
    const auto read = [&ini](const QString &key, QString &value) {
        const QString stored = Text(ini, Key(AddressesSection, key));
        if (!stored.isEmpty())
            value = stored;
    };
    read(SiteKey, addresses.site);
    read(MakerSiteKey, addresses.makerSite);
    read(MakerWapKey, addresses.makerWap);
    read(HomePageKey, addresses.homePage);
    read(SupportMailKey, addresses.supportMail);
    return addresses;
}

void Write(const QString &path, const EditorSettings &s)
{
    // A damaged file would refuse every write; the addresses still readable
    // in it are kept.
    PrivateFile::PrepareSettingsFile(path);
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(Key(PositionSection, LeftKey), QString::number(s.left));
    ini.setValue(Key(PositionSection, WidthKey), QString::number(s.width));
    ini.setValue(Key(PositionSection, TopKey), QString::number(s.top));
    ini.setValue(Key(PositionSection, HeightKey), QString::number(s.height));
    ini.setValue(Key(SettingsSection, ReadOnlyKey), BoolText(s.readOnly));
    ini.setValue(Key(SettingsSection, StatusBarKey), BoolText(s.statusBar));
    ini.setValue(Key(SettingsSection, WordWrapKey), BoolText(s.wordWrap));
    ini.setValue(Key(SettingsSection, BrowserKey), BoolText(s.browser));
    ini.setValue(Key(SettingsSection, FontKey), s.fontName);
    ini.setValue(Key(SettingsSection, SizeKey), QString::number(s.fontSize));
    // Written only once there is something to keep, so a first run's file
    // holds just the keys above.
    if (!s.lastFolder.isEmpty())
        ini.setValue(Key(SettingsSection, LastFolderKey), s.lastFolder);
    ini.remove(RecentSection);
    for (int i = 0; i < std::min<int>(int(s.recentFiles.size()), MaxRecentFiles); ++i)
        ini.setValue(Key(RecentSection, RecentKey.arg(i + 1)), s.recentFiles[i]);
    ini.setValue(Key(SettingsSection, MarkupCheckKey), BoolText(s.markupCheck));
    ini.setValue(Key(SettingsSection, PreviewKey), BoolText(s.preview));
    ini.setValue(Key(SettingsSection, SpellingKey), BoolText(s.spelling));
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Failure(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace SettingsFile

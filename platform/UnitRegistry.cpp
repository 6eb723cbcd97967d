/*
 * Keeps registry-like keys and values in INI files, one for the user and one for the machine,
 * through QSettings. A key path becomes a QSettings group, matched without regard to case; OpenKey
 * stores the group as the file spells it, and reads and writes of values then look up their names
 * inside it. Value writes are flushed at once and throw when no key is open, the key is read-only
 * or the file cannot take them. TRegIniFile keeps no key open: its reads and writes open the
 * section's key in a TRegistry of their own and drop it afterwards.
 */
#include "platform/UnitRegistry.h"
#include "platform/UnitLogPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace UnitRegistryImpl {

const QLatin1String FileName("registry.ini");

QStringList SplitKey(const QString &key)
{
    QString k = key;
    // Both separators are accepted and empty parts dropped: "\Soft\\App/" gives "Soft" and "App",
    // and an empty key gives no segments, which stands for the root.
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// QSettings cannot hold a value without a name: the unnamed (default) value
// of a key is kept under "@", as .reg files write it.
QString StoredValueName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : name;
}

QString FindIn(const QStringList &names, const QString &wanted)
{
    // The exact spelling goes first, so a file that holds both "Name" and "name" gives the one
    // asked for.
    for (const QString &n : names)
        if (n == wanted)
            return n;
    for (const QString &n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// The stored group path of `segments`, matched without regard to case; the
// segments as given from the first one that does not exist. `found` tells
// whether the whole path exists.
QString MatchGroup(QSettings &settings, const QStringList &segments, bool &found)
{
    // With "Soft/App" stored, "soft/app/New" becomes "Soft/App/New" with `found` false. No
    // segments at all leave `found` true and the path empty.
    found = true;
    QStringList stored;
    for (const QString &segment : segments) {
        QString match;
        if (found) {
            settings.beginGroup(stored.join(QLatin1Char('/')));
            match = FindIn(settings.childGroups(), segment);
            settings.endGroup();
        }
        if (match.isEmpty()) {
            // Nothing can exist below a missing group, so the remaining segments are no longer
            // looked up.
            found = false;
            match = segment;
        }
        stored.append(match);
    }
    return stored.join(QLatin1Char('/'));
}

bool ParseInteger(QString text, qint64 &value)
{
    // " 12 " gives 12 and "0x1F" gives 31; "12abc" fails and leaves `value` untouched. Hexadecimal
    // is read unsigned and then cast, so sixteen F digits give -1.
    text = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = static_cast<qint64>(text.mid(2).toULongLong(&ok, 16));
    else
        v = text.toLongLong(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

QString VariantText(const QVariant &v)
{
    // An unquoted text with commas, as a hand-edited file may hold, reads
    // back from an INI file as a list.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace UnitRegistryImpl

QString TRegistry::StorageFile(TRootKey root)
{
    using namespace UnitRegistryImpl;
    const char *var = root == CurrentUser ? "TESSALY_REGISTRY_USER_DIR" : "TESSALY_REGISTRY_MACHINE_DIR";
    // A variable that is set but empty counts as not set.
    const QString overridden = qEnvironmentVariable(var);
    if (!overridden.isEmpty())
        return QDir(overridden).filePath(FileName);
    const QStringList config = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString rel = QStringLiteral("Vostrel/") + FileName;
    if (root == CurrentUser)
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(rel);
    // System folders follow the user's own in the list.
    for (qsizetype i = 1; i < config.size(); ++i) {
        // The first folder that has the file wins; files in later folders are not merged in.
        const QString candidate = QDir(config[i]).filePath(rel);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // QSettings needs a path even when no machine file exists: the last folder of the list, or
    // /etc/xdg when the list has no system folder.
    return QDir(config.size() > 1 ? config.last() : QStringLiteral("/etc/xdg")).filePath(rel);
}

TRegistry::TRegistry(TRootKey root)
    : FRoot(root), FSettings(std::make_unique<QSettings>(StorageFile(root), QSettings::IniFormat))
{
}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    // Closed first, so a failed open leaves no key open rather than the previous one. The new path
    // is counted from the root, not from the key open before.
    CloseKey();
    bool found = false;
    const QString group = UnitRegistryImpl::MatchGroup(*FSettings, UnitRegistryImpl::SplitKey(key), found);
    if (!found) {
        if (!canCreate)
            return false;
        // A key exists once it holds a value; check that the file could take one.
        const QFileInfo file(FSettings->fileName());
        const QFileInfo dir(file.absolutePath());
        // An existing file must itself be writable; without one its folder must be, and a missing
        // folder is made here. The key itself is not stored yet, so KeyExists stays false until a
        // value is written.
        const bool writable = file.exists() ? file.isWritable()
                                            : (dir.exists() ? dir.isWritable() : QDir().mkpath(dir.filePath()));
        if (!writable) {
            qCWarning(lcPlatform) << "Registry key" << key << "not made:" << FSettings->fileName() << "not writable";
            return false;
        }
    }
    FOpen = true;
    FReadOnly = false;
    FPath = key;
    FGroup = group;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    // Passing false means that opening for reading never makes a folder.
    if (!OpenKey(key, false))
        return false;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FReadOnly = false;
    FPath.clear();
    FGroup.clear();
}

bool TRegistry::KeyExists(const QString &key) const
{
    bool found = false;
    UnitRegistryImpl::MatchGroup(*FSettings, UnitRegistryImpl::SplitKey(key), found);
    return found;
}

QString TRegistry::ResolveGroup(const QString &key) const
{
    // An empty result means a missing key, but also the root itself, whose group is empty.
    bool found = false;
    const QString g = UnitRegistryImpl::MatchGroup(*FSettings, UnitRegistryImpl::SplitKey(key), found);
    return found ? g : QString();
}

QString TRegistry::ResolveValue(const QString &name) const
{
    if (!FOpen)
        return {};
    FSettings->beginGroup(FGroup);
    const QString match = UnitRegistryImpl::FindIn(FSettings->childKeys(),
                                                   UnitRegistryImpl::StoredValueName(name));
    // The group is left again because the path returned below is counted from the root of the
    // file.
    FSettings->endGroup();
    return match.isEmpty() ? QString() : FGroup + QLatin1Char('/') + match;
}

bool TRegistry::ValueExists(const QString &name) const
{
    return !ResolveValue(name).isEmpty();
}

QStringList TRegistry::GetValueNames() const
{
    if (!FOpen)
        return {};
    FSettings->beginGroup(FGroup);
    QStringList names = FSettings->childKeys();
    FSettings->endGroup();
    // Turns the stored "@" back into the empty name, which ReadString and the others take for the
    // default value.
    for (QString &n : names)
        if (n == QLatin1String("@"))
            n.clear();
    return names;
}

QStringList TRegistry::GetKeyNames() const
{
    if (!FOpen)
        return {};
    FSettings->beginGroup(FGroup);
    const QStringList names = FSettings->childGroups();
    FSettings->endGroup();
    return names;
}

QString TRegistry::ReadString(const QString &name, const QString &def) const
{
    const QString key = ResolveValue(name);
    // The default stands in only for a missing value; a stored empty text is returned as empty.
    return key.isEmpty() ? def : UnitRegistryImpl::VariantText(FSettings->value(key));
}

bool TRegistry::TryReadInteger(const QString &name, qint64 &value) const
{
    const QString key = ResolveValue(name);
    // No open key, a missing value and a text that is no number all give false.
    return !key.isEmpty() && UnitRegistryImpl::ParseInteger(UnitRegistryImpl::VariantText(FSettings->value(key)), value);
}

int TRegistry::ReadInteger(const QString &name, int def) const
{
    qint64 v = 0;
    return TryReadInteger(name, v) ? static_cast<int>(v) : def;
}

bool TRegistry::ReadBool(const QString &name, bool def) const
{
    qint64 v = 0;
    // Any number but 0 is true; a stored word such as "true" is no number and gives the default.
    return TryReadInteger(name, v) ? v != 0 : def;
}

void TRegistry::CheckWritable() const
{
    if (!FOpen)
        throw ERegistryException(QStringLiteral("No registry key is open"));
    if (FReadOnly)
        throw ERegistryException(QStringLiteral("Registry key \"%1\" is open for reading only").arg(FPath));
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    CheckWritable();
    // An existing value keeps its stored spelling, so writing "name" over "Name" replaces it
    // instead of adding a second one.
    QString key = ResolveValue(name);
    if (key.isEmpty())
        key = FGroup + QLatin1Char('/') + UnitRegistryImpl::StoredValueName(name);
    FSettings->setValue(key, value);
    // Written out now, so that a failure shows in the status here, where the caller can still be
    // told.
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError) {
        qCWarning(lcPlatform) << "Registry value" << name << "of" << FPath << "not written to"
                              << FSettings->fileName() << "status" << FSettings->status();
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    }
}

void TRegistry::WriteInteger(const QString &name, qint64 value)
{
    WriteString(name, QString::number(value));
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TRegistry::DeleteValue(const QString &name)
{
    CheckWritable();
    const QString key = ResolveValue(name);
    // False can mean that there was no such value, or below that the file could not be written.
    if (key.isEmpty())
        return false;
    FSettings->remove(key);
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
}

bool TRegistry::DeleteKey(const QString &key)
{
    if (FReadOnly)
        throw ERegistryException(QStringLiteral("Registry key \"%1\" is open for reading only").arg(FPath));
    const QString group = ResolveGroup(key);
    // This also stops an empty key: QSettings takes an empty name as a request to remove
    // everything.
    if (group.isEmpty())
        return false;
    // Removes the key's values together with all its subkeys.
    FSettings->remove(group);
    FSettings->sync();
    return FSettings->status() == QSettings::NoError;
}

TRegIniFile::TRegIniFile(TRegistry::TRootKey root, const QString &key, bool readOnly)
    : FRoot(root), FKey(key), FReadOnly(readOnly)
{
}

QString TRegIniFile::SubKey(const QString &section) const
{
    // Key "Soft\App" and section "Main" give "Soft\App\Main"; with an empty key the leading
    // backslash is dropped when the path is split.
    return section.isEmpty() ? FKey : FKey + QLatin1Char('\\') + section;
}

QString TRegIniFile::ReadString(const QString &section, const QString &name, const QString &def) const
{
    TRegistry reg(FRoot);
    // A missing section gives the default just as a missing value does, and reading does not
    // create it.
    return reg.OpenKeyReadOnly(SubKey(section)) ? reg.ReadString(name, def) : def;
}

int TRegIniFile::ReadInteger(const QString &section, const QString &name, int def) const
{
    TRegistry reg(FRoot);
    return reg.OpenKeyReadOnly(SubKey(section)) ? reg.ReadInteger(name, def) : def;
}

bool TRegIniFile::ReadBool(const QString &section, const QString &name, bool def) const
{
    TRegistry reg(FRoot);
    return reg.OpenKeyReadOnly(SubKey(section)) ? reg.ReadBool(name, def) : def;
}

void TRegIniFile::WriteString(const QString &section, const QString &name, const QString &value)
{
    // Checked here because the key is opened for writing below, so TRegistry would not refuse.
    if (FReadOnly)
        throw ERegistryException(QStringLiteral("Registry key \"%1\" is open for reading only").arg(FKey));
    TRegistry reg(FRoot);
    if (!reg.OpenKey(SubKey(section), true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(SubKey(section)));
    reg.WriteString(name, value);
}

void TRegIniFile::WriteInteger(const QString &section, const QString &name, qint64 value)
{
    WriteString(section, name, QString::number(value));
}

void TRegIniFile::WriteBool(const QString &section, const QString &name, bool value)
{
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

/*
 * Resolves a folder number to a path by trying three sources in turn: an override set in the
 * process, the test root from the environment, then the system's own folder. Overrides are shared
 * between threads under OverrideLock, while the environment is read afresh on each call that has
 * no override.
 */
#include "platform/UnitShellFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <mutex>

namespace UnitShellFoldersImpl {

std::mutex OverrideLock;
QHash<int, QString> &Overrides()
{
    static QHash<int, QString> overrides;
    return overrides;
}

// Doubles as the list of known ids: GetShellFolderPath gives up on an empty name, so a new id
// needs a case here as well as in SystemPath.
QString TestName(int csidl)
{
    switch (csidl) {
    case CSIDL_PERSONAL: return QStringLiteral("Personal");
    case CSIDL_APPDATA: return QStringLiteral("AppData");
    case CSIDL_LOCAL_APPDATA: return QStringLiteral("LocalAppData");
    case CSIDL_COMMON_APPDATA: return QStringLiteral("CommonAppData");
    case CSIDL_TEMP: return QStringLiteral("Temp");
    default: return {};
    }
}

QString CommonAppData()
{
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (all.size() < 2)
        return {};
    // Starts at 1 because entry 0 is the user's own data folder, which CSIDL_LOCAL_APPDATA stands
    // for.
    for (qsizetype i = 1; i < all.size(); ++i)
        if (QFileInfo(QDir(all[i]).filePath(QStringLiteral("Tessaly"))).isDir())
            return all[i];
    return all.last();
}

QString SystemPath(int csidl)
{
    switch (csidl) {
    case CSIDL_PERSONAL: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_COMMON_APPDATA: return CommonAppData();
    case CSIDL_TEMP: return QDir::tempPath();
    default: return {};
    }
}

} // namespace UnitShellFoldersImpl

void SetShellFolderOverride(int csidl, const QString &path)
{
    std::lock_guard lock(UnitShellFoldersImpl::OverrideLock);
    if (path.isEmpty())
        UnitShellFoldersImpl::Overrides().remove(csidl);
    else
        UnitShellFoldersImpl::Overrides().insert(csidl, path);
}

QString GetShellFolderPath(int csidl, bool create)
{
    using namespace UnitShellFoldersImpl;
    const QString name = TestName(csidl);
    if (name.isEmpty())
        return {};
    QString path;
    {
        std::lock_guard lock(OverrideLock);
        // An id without an override gives an empty string, which moves on to the next source.
        path = Overrides().value(csidl);
    }
    if (path.isEmpty()) {
        const QString testRoot = qEnvironmentVariable("TESSALY_SHELL_FOLDERS_DIR");
        path = testRoot.isEmpty() ? SystemPath(csidl) : QDir(testRoot).filePath(name);
    }
    if (path.isEmpty())
        return {};
    path = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // The size check keeps the root folder "/" from becoming empty.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (create && !QFileInfo(path).isDir() && !QDir().mkpath(path))
        return {};
    return path;
}

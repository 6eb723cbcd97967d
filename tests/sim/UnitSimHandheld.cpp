/*
 * Answers remote-API calls from a local folder that stands for the handheld's root. Paths go
 * through LocalPath, and running searches and open files are kept in two maps, under handles drawn
 * from one counter. While detached, the search, open, read and file-time calls fail, but closing a
 * handle still works. One mutex guards the maps, the waiting events and the scripted names and
 * times; the attach flag and the call counters are atomic.
 */
#include "tests/sim/UnitSimHandheld.h"

#include "core/files/UnitSafeName.h"

#include <QFileInfo>

TSimHandheld::TSimHandheld(const QString &root) : FRoot(QDir(root).absolutePath())
{
    QDir().mkpath(FRoot + QStringLiteral("/My Documents"));
}

QString TSimHandheld::LocalPath(const QString &handheldPath) const
{
    QString relative = handheldPath;
    relative.replace(u'\\', u'/');
    // Handheld paths start at the root, so leading separators are stripped before joining: "\My
    // Documents\a.tsm" becomes "My Documents/a.tsm".
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return JoinInsideFolder(FRoot + u'/', relative, true);
}

void TSimHandheld::PutFile(const QString &handheldPath, const QByteArray &bytes)
{
    const QString path = LocalPath(handheldPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Attaching wakes everyone whose init call came while detached, each event once. Detaching leaves
// the handle maps alone, so a handle opened before works again after the next attach.
void TSimHandheld::SetAttached(bool attached)
{
    FAttached = attached;
    if (!attached)
        return;
    std::lock_guard<std::mutex> lock(FLock);
    for (auto &e : FPending)
        e->Signal();
    FPending.clear();
}

void TSimHandheld::SetExtraEntries(const QStringList &names)
{
    std::lock_guard<std::mutex> lock(FLock);
    FExtra = names;
}

void TSimHandheld::SetFileTimes(const QString &name, const QDateTime &creation, const QDateTime &lastWrite)
{
    std::lock_guard<std::mutex> lock(FLock);
    FTimes[name] = {creation, lastWrite};
}

int TSimHandheld::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(FLock);
    // Searches and files count together, so zero means that the program closed both kinds.
    return int(FFinds.size() + FFiles.size());
}

std::int32_t TSimHandheld::CeRapiInitEx(TRapiInit &init)
{
    ++Inits;
    init.Event = std::make_shared<TRapiEvent>();
    init.Result = 0;
    if (FailInit) {
        // The failure is reported through init.Result with the event signalled, while the call
        // itself still returns 0; a caller has to look at both.
        init.Result = -1;
        init.Event->Signal();
        return 0;
    }
    // As the real library: the event comes when a handheld is there.
    if (FAttached) {
        init.Event->Signal();
    } else {
        std::lock_guard<std::mutex> lock(FLock);
        // The shared pointer keeps the event alive until an attach, even if the caller has given
        // up waiting.
        FPending.push_back(init.Event);
    }
    return 0;
}

std::int32_t TSimHandheld::CeRapiUninit()
{
    ++Uninits;
    return 0;
}

TCeHandle TSimHandheld::CeFindFirstFile(const QString &pattern, TCeFindData &data)
{
    ++Finds;
    if (!FAttached)
        return CeInvalidHandle;
    QString p = pattern;
    p.replace(u'\\', u'/');
    // Splits at the last separator: "\My Documents\My Coatings\*.tsm" gives the folder "\My
    // Documents\My Coatings" and the mask "*.tsm".
    const qsizetype slash = p.lastIndexOf(u'/');
    const QString folder = LocalPath(p.left(slash));
    const QString mask = p.mid(slash + 1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return CeInvalidHandle;
    TFind find;
    find.Folder = folder;
    // Sorting by name gives tests a fixed order.
    find.Names = QDir(folder).entryList({mask}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    {
        std::lock_guard<std::mutex> lock(FLock);
        // The extra names are added whatever the mask is, and need no file behind them.
        if (QFileInfo(folder).fileName() == QLatin1String("My Coatings"))
            find.Names += FExtra;
    }
    if (find.Names.isEmpty())
        return CeInvalidHandle;
    std::lock_guard<std::mutex> lock(FLock);
    const TCeHandle h = FNextHandle++;
    FFinds[h] = find;
    data = {};
    // The first name is handed out here and Next moves to 1, so CeFindNextFile goes on with the
    // second.
    data.FileName = FFinds[h].Names[FFinds[h].Next++];
    return h;
}

bool TSimHandheld::CeFindNextFile(TCeHandle find, TCeFindData &data)
{
    std::lock_guard<std::mutex> lock(FLock);
    auto it = FFinds.find(find);
    if (!FAttached || it == FFinds.end() || it->second.Next >= it->second.Names.size())
        return false;
    data = {};
    data.FileName = it->second.Names[it->second.Next++];
    return true;
}

bool TSimHandheld::CeFindClose(TCeHandle find)
{
    std::lock_guard<std::mutex> lock(FLock);
    return FFinds.erase(find) > 0;
}

// Only existing regular files can be opened, and only for reading; the access, share, creation and
// flag arguments are ignored.
TCeHandle TSimHandheld::CeCreateFile(const QString &path, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    const QString local = LocalPath(path);
    if (!FAttached || local.isEmpty() || !QFileInfo(local).isFile()) {
        FLastError = 2;
        return CeInvalidHandle;
    }
    auto file = std::make_unique<QFile>(local);
    if (!file->open(QIODevice::ReadOnly))
        return CeInvalidHandle;
    std::lock_guard<std::mutex> lock(FLock);
    const TCeHandle h = FNextHandle++;
    FFiles[h] = {std::move(file), QFileInfo(local).fileName()};
    return h;
}

bool TSimHandheld::CeReadFile(TCeHandle file, void *buffer, std::uint32_t toRead, std::uint32_t &read)
{
    std::lock_guard<std::mutex> lock(FLock);
    read = 0;
    auto it = FFiles.find(file);
    if (!FAttached || it == FFiles.end())
        return false;
    const qint64 n = it->second.File->read(static_cast<char *>(buffer), qint64(toRead));
    if (n < 0)
        return false;
    // At the end of the file this is 0 with a true result, which is how a reader knows it is done.
    read = std::uint32_t(n);
    return true;
}

bool TSimHandheld::CeCloseHandle(TCeHandle handle)
{
    std::lock_guard<std::mutex> lock(FLock);
    return FFiles.erase(handle) > 0;
}

TCeFileTime TSimHandheld::FileTime(const QDateTime &t)
{
    // File times count 100 ns steps from 1601, and this is the distance to 1970 in those steps.
    // One millisecond is 10000 steps, so 1 s after 1970 adds 10000000.
    constexpr std::int64_t EpochDelta = 116444736000000000LL;
    return {std::uint64_t(t.toMSecsSinceEpoch() * 10000 + EpochDelta)};
}

bool TSimHandheld::CeGetFileTime(TCeHandle file, TCeFileTime &creation, TCeFileTime &lastAccess,
                                 TCeFileTime &lastWrite)
{
    std::lock_guard<std::mutex> lock(FLock);
    auto it = FFiles.find(file);
    if (!FAttached || it == FFiles.end())
        return false;
    const QDateTime modified = QFileInfo(*it->second.File).lastModified();
    // Scripted times are looked up by bare file name, so files of the same name in different
    // folders share them.
    const auto times = FTimes.value(it->second.Name, {modified, modified});
    creation = FileTime(times.first);
    lastWrite = FileTime(times.second);
    lastAccess = lastWrite;
    return true;
}

std::uint32_t TSimHandheld::CeGetLastError()
{
    return FLastError;
}

std::int32_t TSimHandheld::CeRegOpenKeyEx(TCeKey, const QString &subKey, std::uint32_t, std::uint32_t, TCeKey &key)
{
    // "Software" is the only key that opens, and it gets a fixed number that needs no release.
    if (!FAttached || subKey != QLatin1String("Software"))
        return 2;
    key = 1;
    return 0;
}

std::int32_t TSimHandheld::CeRegCloseKey(TCeKey)
{
    return 0;
}

// Reading a folder's entries from the disk and bringing a listing up to
// date with them.
#include "core/files/UnitFileList.h"
#include "core/files/UnitFileListInternal.h"

#include "core/files/UnitSafeName.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace FileListImpl {

// Local DOS time of a modification time. Files of one folder share few
// distinct seconds, so the last conversion is kept.
struct TDosTimeMemo
{
    // Starts at a second no real file has, so the first call to Get converts instead of returning
    // the initial Dos.
    std::int64_t Second = std::numeric_limits<std::int64_t>::min();
    std::int32_t Dos = 0;
    std::int32_t Get(std::int64_t second)
    {
        if (second != Second) {
            Second = second;
            Dos = DosDateTimeFromUnix(second);
        }
        return Dos;
    }
};

// A name in `folder` that is a link must lead to somewhere inside it; any
// other entry stays where it is.
bool StaysInFolder(const QString &folder, const QString &path)
{
    struct stat st{};
    // lstat looks at the link itself; stat would follow it and never report S_ISLNK. Entries of
    // type DT_UNKNOWN also come here, so the link test has to be made anew.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    return ResolvesInsideFolder(folder, path);
}

QString JoinEntryName(const QString &base, const char *name)
{
    // ASCII names (most) are widened straight into the path.
    const std::size_t n = std::strlen(name);
    // One byte of 0x80 or above sends the whole name through decodeName, since a multi-byte
    // character cannot be widened byte by byte.
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return base + QFile::decodeName(name);
    // Allocated unfilled at its final length, so the two copies below must write every unit: base
    // "/a/" and name "b.txt" give 3 + 5 = 8.
    QString path(base.size() + qsizetype(n), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(path.data());
    std::copy(base.utf16(), base.utf16() + base.size(), d);
    d += base.size();
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<unsigned char>(name[i]);
    return path;
}

// A folder that cannot be opened gives no visits, just like an empty one. The visitor may move the
// name out of its entry, as nothing here reads it afterwards.
void VisitEntries(const QString &folder, const std::function<bool(TScanEntry &)> &visit)
{
    const QString base = WithSlash(folder);
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return;
    // Lets fstatat look names up relative to the open folder. The descriptor belongs to dir and is
    // closed with it.
    const int dirFd = ::dirfd(dir);
    TDosTimeMemo times;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st{};
        // The first call follows a link, so a link to a folder is listed as a folder. The second
        // describes a link whose target cannot be reached; an entry that has vanished since
        // readdir fails both and is skipped.
        if (::fstatat(dirFd, name, &st, 0) != 0 && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        QString path = JoinEntryName(base, name);
        // Links that lead out of the folder are not part of it.
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && !StaysInFolder(base, path))
            continue;
        // Worked out before the path is moved into the entry below.
        const std::uint8_t type = isFolder ? FileTypes::Folder : FileTypeOfName(path);
        // Folders have no size in a directory listing; files give the low 32
        // bits of theirs.
        TScanEntry found{std::move(path),
                         isFolder ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size)),
                         times.Get(st.st_mtim.tv_sec), type};
        if (!visit(found))
            break;
    }
    ::closedir(dir);
}

void ScanEntries(const QString &folder, std::vector<TScanEntry> &entries)
{
    VisitEntries(folder, [&entries](TScanEntry &e) {
        entries.push_back(std::move(e));
        return true;
    });
}

} // namespace FileListImpl

void ScanFolder(const QString &folder, TFileList &list)
{
    list.Clear();
    std::vector<FileListImpl::TScanEntry> entries;
    FileListImpl::ScanEntries(folder, entries);
    for (const auto &e : entries) {
        TFileItem *item = list.Add();
        // Sizes from 2 GiB up to 4 GiB arrive negative: 3221225472 bytes are held as -1073741824.
        item->FileSize = e.FileSize;
        item->FileName = e.FileName;
        item->ModifiedTime = e.ModifiedTime;
        item->ImageIndex = -1;
        item->FileType = e.FileType;
    }
}

void VisitFolderEntries(const QString &folder, const std::function<bool(const TFileItem &)> &visit)
{
    // One item serves all visits and is overwritten by the next, so a visitor must copy what it
    // wants to keep.
    TFileItem item;
    FileListImpl::VisitEntries(folder, [&](FileListImpl::TScanEntry &e) {
        item.FileSize = e.FileSize;
        item.FileName = std::move(e.FileName);
        item.ModifiedTime = e.ModifiedTime;
        item.ImageIndex = -1;
        item.FileType = e.FileType;
        return visit(item);
    });
}

void TFileList::Refresh()
{
    // Only items already listed are looked at; files new in the folder are picked up by Reconcile.
    std::erase_if(FItems, [](const auto &i) { return !i->UpdateFromDisk(); });
}

bool TFileList::Reconcile()
{
    std::vector<FileListImpl::TScanEntry> scan;
    scan.reserve(FItems.size() + 16);
    FileListImpl::ScanEntries(Folder, scan);
    // Scanned names are built on WithSlash(Folder), so this name matches one of them only when
    // Folder ends with '/'.
    const QString cacheName = Folder + QLatin1String(FolderCacheName);

    QHash<QString, int> byPath;
    byPath.reserve(static_cast<qsizetype>(scan.size()));
    for (std::size_t i = 0; i < scan.size(); ++i)
        byPath.insert(scan[i].FileName, static_cast<int>(i));
    // Marks the scanned entries that a cached item already stands for. A second cached item with
    // the same path is dropped, and whatever stays unmarked is added below.
    std::vector<bool> taken(scan.size(), false);

    const int before = Count();
    std::erase_if(FItems, [&](const auto &cached) {
        const auto it = byPath.constFind(cached->FileName);
        if (it == byPath.constEnd() || taken[static_cast<std::size_t>(*it)])
            return true;
        const FileListImpl::TScanEntry &fresh = scan[static_cast<std::size_t>(*it)];
        if (fresh.FileType != cached->FileType || fresh.ModifiedTime != cached->ModifiedTime ||
            fresh.FileSize != cached->FileSize || fresh.FileName == cacheName)
            return true;
        taken[static_cast<std::size_t>(*it)] = true;
        return false;
    });
    // Must be compared before anything is added: with 10 items and one altered file, 9 remain
    // here, and adding the fresh item brings the count back to 10.
    bool changed = Count() != before;
    for (std::size_t i = 0; i < scan.size(); ++i) {
        const FileListImpl::TScanEntry &e = scan[i];
        if (taken[i] || e.FileName == cacheName)
            continue;
        TFileItem *item = Add();
        item->FileSize = e.FileSize;
        item->FileName = e.FileName;
        item->ModifiedTime = e.ModifiedTime;
        item->ImageIndex = -1;
        item->FileType = e.FileType;
        changed = true;
    }
    return changed;
}

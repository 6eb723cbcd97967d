#pragma once
// Helpers shared by the units of the folder listing (file items, the list,
// its scan and its cache, batch files). Not for use elsewhere.
#include "core/files/UnitFileItem.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBatchItem;

namespace FileListImpl {

// Paths are '/'-separated; folders end with '/'.
QString WithSlash(const QString &folder);
QString ShortNameOf(const QString &path);
QString FolderOf(const QString &path);
QString BaseNameOf(const QString &path);
QString LowerExtension(const QString &path);
std::int32_t ClampSize(std::int64_t size);
std::unique_ptr<TBatchItem> CopyBatch(const TBatchItem &source);
// The file type of a file (not a folder) by its name or path.
std::uint8_t FileTypeOfName(QStringView name);
// base + the entry name as the system gives it.
QString JoinEntryName(const QString &base, const char *name);

// One directory entry as the system returns it.
struct TScanEntry
{
    QString FileName;
    std::int32_t FileSize;
    std::int32_t ModifiedTime;
    std::uint8_t FileType;
};

// A name in `folder` that is a link must lead to somewhere inside it.
bool StaysInFolder(const QString &folder, const QString &path);
// Every entry of the folder but "." and "..", links leading out left out.
void ScanEntries(const QString &folder, std::vector<TScanEntry> &entries);
// The same one entry at a time, in the order the system gives; `visit`
// returns false to stop.
void VisitEntries(const QString &folder, const std::function<bool(TScanEntry &)> &visit);

// The numbers of one entry of the folder cache, as its elements give them.
struct TCacheFields
{
    qint64 FileSize = 0;
    qint64 FileType = 0;
    qint64 ModifiedTime = 0;
    qint64 Readings = 0;
    qint64 LoadState = 0;
};
// An entry of the cache at `path` (already known to lie inside its folder).
void FillFromCache(TFileItem &item, const TCacheFields &fields, const QString &path);
// The cleaned folder with one trailing '/'.
QString CleanFolderBase(const QString &folder);
// JoinInsideFolder(folder, name, false), quicker for bare names; base is
// CleanFolderBase(folder).
QString JoinCachedName(const QString &folder, const QString &base, const QString &name);
// Reads cache bytes in exactly the form the cache writer gives them: false
// (nothing added) for any other text. Appends the entries and the problems
// with names that are not plain file names, as ReadCacheDocument would.
bool ReadCacheBytes(QByteArrayView bytes, const QString &folder, std::vector<std::unique_ptr<TFileItem>> &items,
                    QStringList &problems);
// Reads cache bytes of any form through a document; ECacheFileError for a
// damaged text or one without its root.
void ReadCacheDocument(QByteArrayView bytes, const QString &fileName, const QString &folder,
                       std::vector<std::unique_ptr<TFileItem>> &items, QStringList &problems);

} // namespace FileListImpl

#pragma once
// Helpers shared by the units of the folder listing (file items, the list,
// its scan and its cache, batch files). Not for use elsewhere.
#include "core/UnitFileItem.h"

#include <QString>

#include <cstdint>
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

} // namespace FileListImpl

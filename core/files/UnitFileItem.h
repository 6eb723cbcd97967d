#pragma once
// One entry of a folder listing: a batch file, report file, other file or
// sub-folder with its size, type and modification time and, once loaded, its
// contents; the file type and load state codes, and the DOS date-times that
// listings and their caches keep.
#include "core/UnitCoreTimings.h"
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TBatchItem;
class TBatchList;
class TBatchFile;
class TFileList;
class TFileReport;
class TGmXmlNode;
class TGmXmlNodeList;

inline constexpr TResStringRec SUnknownSortMethod{3300, "SUnknownSortMethod", "Unknown sort method"};
inline constexpr TResStringRec SCannotSaveNotLoaded{3301, "SCannotSaveNotLoaded",
                                                    "Cannot save file that is not loaded"};
inline constexpr TResStringRec SNoBatchItemAvailable{3302, "SNoBatchItemAvailable", "No batch item available"};
inline constexpr TResStringRec SUnknownBatchFileType{3303, "SUnknownBatchFileType", "Unknown batch file type"};
inline constexpr TResStringRec SCannotAssignFileItem{3304, "SCannotAssignFileItem",
                                                     "Cannot assign object to File item"};
inline constexpr TResStringRec SCacheFileDamaged{3305, "SCacheFileDamaged",
                                                 "The folder cache \"%1\" could not be read completely: %2"};
inline constexpr TResStringRec SNoReportModel{3306, "SNoReportModel", "Reports cannot be opened here"};
inline constexpr TResStringRec SCacheEntryDropped{3307, "SCacheEntryDropped",
                                                  "The entry \"%1\" is not a plain file name"};

// File type codes.
namespace FileTypes {
inline constexpr std::uint8_t Folder = 0;
inline constexpr std::uint8_t SingleBatch = 1; // ".tsb"
inline constexpr std::uint8_t Report = 2;      // ".tsr"
inline constexpr std::uint8_t Other = 3;
inline constexpr std::uint8_t MultiBatch = 4;  // ".tsd"
inline constexpr std::uint8_t ClimateBatch = 5; // ".tse"
inline constexpr std::uint8_t Any = 6;         // search argument only
} // namespace FileTypes

// Load states.
namespace LoadStates {
inline constexpr std::uint8_t Unknown = 0;
inline constexpr std::uint8_t Header = 1;
inline constexpr std::uint8_t Loaded = 2;
} // namespace LoadStates

// DOS date-times (local time): date in the high 16 bits (years since 1980,
// month, day), time in the low 16 (hours, minutes, seconds / 2).
std::int32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second);
std::int32_t DosDateTimeFromUnix(std::int64_t secondsSinceEpoch);
std::int32_t DosDateTimeNow();
// Size in bytes; -1 when the path does not exist or is a folder.
std::int32_t FileSizeOf(const QString &path);
// Last-write time as a local DOS date-time; -1 when the path does not exist.
std::int32_t FileDateOf(const QString &path);

// 0 for a folder; else by the lower-cased extension.
std::uint8_t FileTypeOf(bool isFolder, const QString &name);

// The batch of a listed file, made on first use: a folder listing holds
// thousands of entries of which it shows only names and reading counts.
// Never null. A read through a const entry may make it, safely from several
// threads at once, so readers can share an entry as they could before.
class TFileBatch
{
public:
    TFileBatch() = default;
    ~TFileBatch();
    TFileBatch(const TFileBatch &) = delete;
    TFileBatch &operator=(const TFileBatch &) = delete;

    TBatchItem *get() const
    {
        TBatchItem *made = FMade.load(std::memory_order_acquire);
        return made ? made : Make();
    }
    TBatchItem *operator->() const { return get(); }
    TBatchItem &operator*() const { return *get(); }
    // Takes the batch's place; null leaves an empty batch, made on first use.
    TFileBatch &operator=(std::unique_ptr<TBatchItem> batch);
    // What a file's header tells: the batch is named after `path` and holds
    // `readings`. Kept aside until the batch is made.
    void SetHeader(const QString &path, std::int32_t readings);
    std::int32_t Readings() const;
    // The batch's name; a header's without making the batch.
    QString Name() const;
    bool IsMade() const { return FMade.load(std::memory_order_acquire) != nullptr; }

private:
    TBatchItem *Make() const;
    // Owned: deleted on replacement and destruction.
    mutable std::atomic<TBatchItem *> FMade{nullptr};
    QString FHeaderPath; // empty: no header
    std::int32_t FHeaderReadings = 0;
};

class TFileItem
{
public:
    TFileItem();
    ~TFileItem();
    TFileItem(const TFileItem &) = delete;
    TFileItem &operator=(const TFileItem &) = delete;

    std::int32_t FileSize = -1;
    std::uint8_t FileType = FileTypes::Other;
    QString FileName; // full path
    std::int32_t ModifiedTime = 0;
    std::int32_t PreviousModifiedTime = 0;
    std::uint8_t LoadState = LoadStates::Unknown;
    TFileBatch Batch;
    // All batches of a loaded multi-batch file; made on first use, since a
    // listing holds thousands of items that never need one.
    TBatchList *Batches() const;
    void SetBatches(std::unique_ptr<TBatchList> batches);
    std::unique_ptr<TFileReport> Report; // null until a report is loaded
    std::int32_t ImageIndex = -1;
    TFileList *Owner = nullptr;
    // Tells entries of a shared list apart by identity (never reused within a
    // run, unlike an address): the batch saver numbers what it queues. Not
    // copied by Assign.
    std::uint64_t Serial = 0;

    // False on any failure; the item keeps what it held before the failing
    // step. files: how long a busy batch file is waited for.
    bool Load(const TGmXmlTimings &files = {});
    // Learns what a listing shows (the reading count) from the start of a
    // single-batch file, leaving the item at LoadStates::Header; any other
    // file, or one whose start does not give the count, is loaded whole.
    // A loaded item is loaded again. False as for Load.
    bool LoadHeader();
    // False on failure, with the reason in `error` when given. files: how
    // long a busy batch file is waited for.
    bool Save(QString *error = nullptr, const TGmXmlTimings &files = {});
    bool HasChanged() const;
    bool UpdateFromDisk();
    bool IsBatchFile() const;
    QString ShortName() const;
    QString Folder() const; // with a trailing '/'

    // Raises "Cannot assign object to File item" for a null source.
    void Assign(const TFileItem *source);
    void Assign(const TBatchFile *source);

    // One "File" element of the cache.
    void WriteCacheXml(TGmXmlNodeList &list) const;
    // False when the element's name is not a plain file name inside
    // `folder` (the entry must then be dropped).
    bool ReadCacheXml(const TGmXmlNode &node, const QString &folder);

    // The reading count of a batch file (Batch->Readings).
    std::int32_t Readings() const;

private:
    void SetOwnerDirty();
    mutable std::unique_ptr<TBatchList> FBatches;
};

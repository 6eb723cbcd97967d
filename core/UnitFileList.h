#pragma once
// Entries of a folder (batch files, report files, other files, sub-folders)
// with size, type, modification time and, once loaded, contents; a locked
// list of them kept per folder in a hidden cache "cache.tsc", so reading
// counts show without opening every batch file; and TBatchFile, the batches
// of one file or of several combined, as the viewer and the reports use them.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TBatchItem;
class TBatchList;
class TFileList;
class TFileReport;
class TGmXmlNode;
class TGmXmlNodeList;
class TBatchFile;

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

// A folder cache that could not be read whole. Nothing of a damaged cache is
// in the list; entries whose names were not plain file names are left out.
class ECacheFileError : public Exception
{
public:
    using Exception::Exception;
};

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
    std::unique_ptr<TBatchItem> Batch;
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

    // False on any failure; the item keeps what it held before the failing step.
    bool Load();
    bool Save();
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

class TFileList
{
public:
    TFileList();
    ~TFileList();
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;

    QString Folder; // with a trailing '/', empty at first
    bool Dirty = false;

    TFileItem *Add();
    int IndexOf(const QString &fileName, std::uint8_t fileType) const;
    int LastIndexOf(const QString &fileName, std::uint8_t fileType) const;
    void Delete(int index);
    TFileItem *GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear();
    void DeleteType(std::uint8_t fileType);
    void DeleteName(const QString &shortName);
    void DeletePath(const QString &fileName);
    // Removes the entries at and below `last` (an index) whose FileName is
    // the path; entries after `last` stay. Returns how many went.
    int DeletePathUpTo(const QString &fileName, int last);

    // method 0 name, 1 readings, 2 date, 3 folder; direction <= 0 descending.
    void Sort(int method, int direction);
    // A different folder: clears and loads its cache when there is one. A
    // damaged cache leaves its error in CacheError.
    void SetFolder(const QString &folder);
    // Removes entries whose file or folder is gone; updates the others.
    void Refresh();
    // Brings the list up to date with a fresh scan of Folder: unchanged
    // entries keep their cached state, others go, new ones are appended in
    // state 0. True when anything was removed or appended.
    bool Reconcile();
    void SaveCache();
    // LoadCacheFile raises ECacheFileError for a damaged cache (the list is
    // then empty) or after leaving out entries whose names are not plain
    // file names; both clear Dirty.
    void LoadCacheFile(const QString &fileName);
    void SaveCacheFile(const QString &fileName);
    void Assign(const TFileList &source);

    // The problem met when the folder's cache was last read (empty when none).
    const QString &CacheError() const { return FCacheError; }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    std::recursive_mutex &LockObject() { return FLock; }

private:
    std::vector<std::unique_ptr<TFileItem>> FItems;
    std::recursive_mutex FLock;
    QString FCacheError;
};

// The name of a folder's cache file.
inline constexpr const char *FolderCacheName = "cache.tsc";

// Clears the list and adds one entry per folder entry (files and folders,
// "." and ".." left out). Folder: with or without a trailing '/'.
void ScanFolder(const QString &folder, TFileList &list);

class TBatchFile
{
public:
    TBatchFile();
    ~TBatchFile();
    TBatchFile(const TBatchFile &) = delete;
    TBatchFile &operator=(const TBatchFile &) = delete;

    std::unique_ptr<TBatchList> Batches;
    QString FileName;
    std::int32_t FileDate = -1;
    std::int32_t FileSize = -1; // of a combination: the number of files
    bool Combined = false;
    std::int32_t FileCount = 0;

    void LoadFromFile(const QString &fileName);
    void Save();
    TBatchItem *FirstBatch() const;
    bool CombineFrom(const TFileList &list);
    void SelectBatches(const QString &name, const TBatchList &list);
    // Raises "Cannot assign object to File item" for a null source.
    void Assign(const TBatchFile *source);
    bool Differs(const TBatchFile &other) const;
};

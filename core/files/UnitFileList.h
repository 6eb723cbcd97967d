#pragma once
// A locked list of a folder's entries, kept per folder in a hidden cache
// "cache.tsc" so reading counts show without opening every batch file.
#include "core/batch/UnitBatchFile.h"
#include "core/files/UnitFileItem.h"
#include "platform/UnitException.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A folder cache that could not be read whole. Nothing of a damaged cache is
// in the list; entries whose names were not plain file names are left out.
class ECacheFileError : public Exception
{
public:
    using Exception::Exception;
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
    // Takes an item made elsewhere; returns it.
    TFileItem *AddItem(std::unique_ptr<TFileItem> item);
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
    // Whether `a` comes before `b` in that order (the order Sort gives).
    static bool Before(int method, int direction, const TFileItem &a, const TFileItem &b);
    // The entries from `first` on, in order among themselves, go among the
    // ones before (in order too), each after its equals, in one pass of
    // pointer moves and a binary search per entry moved. newIndex[i] tells
    // where the entry that stood at i went.
    void MergeTail(int first, int method, int direction, std::vector<int> &newIndex);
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
// Each entry of the folder as ScanFolder makes it (state 0, nothing read),
// one at a time in the order the system gives, without a list; `visit`
// returns false to stop.
void VisitFolderEntries(const QString &folder, const std::function<bool(const TFileItem &)> &visit);

/*
 * Keeps the listing of one folder: scans the directory, holds an item per entry, sorts and prunes
 * them, and stores them in a cache inside that folder. SetFolder fills the list from an existing
 * cache; Reconcile drops the entries the disk contradicts and adds the ones it lacks, and
 * SaveCache writes the result back. Sizes and times are 32-bit values, the times in packed DOS
 * form, and a difference in them is how a change is noticed. TFileItem loads and saves one entry's
 * content, and TBatchFile holds the batches of one file or of several combined.
 */
#include "core/UnitFileList.h"
#include "core/UnitLogCore.h"

#include "core/GmXml.h"
#include "core/UnitBatchItem.h"
#include "core/UnitBatchList.h"
#include "core/UnitFileReport.h"
#include "core/UnitPerformance.h"
#include "core/UnitSafeName.h"
#include "core/UnitUtils.h"
#include "core/UnitVostGraphic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace FileListImpl {

QString WithSlash(const QString &folder)
{
    // An empty folder stays empty; adding the slash would turn it into the root.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString ShortNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // The slash is kept, so FolderOf and ShortNameOf joined give the path again.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString BaseNameOf(const QString &path)
{
    const QString name = ShortNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last dot counts, so "a.b.tsd" gives "a.b". A name that merely starts with a dot is
    // kept whole, although LowerExtension takes all of it as the extension.
    return dot <= 0 ? name : name.left(dot);
}

QString LowerExtension(const QString &path)
{
    const QString name = ShortNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The result includes the dot and is lower case, so "X.TSB" matches ".tsb".
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

std::int32_t ClampSize(std::int64_t size)
{
    // Larger sizes stop at 2147483647 instead of wrapping to a negative number, since FileSizeOf
    // uses -1 for failure.
    return size > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(size);
}

std::unique_ptr<TBatchItem> CopyBatch(const TBatchItem &source)
{
    auto copy = std::make_unique<TBatchItem>();
    copy->Assign(&source);
    return copy;
}

// Text comparisons of the listing order.
int CompareNames(const TFileItem &a, const TFileItem &b)
{
    return CompareNatural(a.ShortName(), b.ShortName());
}

int CompareFolders(const TFileItem &a, const TFileItem &b)
{
    return CompareNatural(a.Folder(), b.Folder());
}

int CompareInt(std::int64_t a, std::int64_t b)
{
    // Comparing instead of subtracting avoids a difference that does not fit an int.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareByName(const TFileItem &a, const TFileItem &b)
{
    if (int c = CompareInt(a.FileType, b.FileType))
        return c;
    if (int c = CompareNames(a, b))
        return c;
    return CompareFolders(a, b);
}

// Method 0 orders by type, name, folder; 1 by type, Readings, name, folder; 2 by time and then as
// 0; 3 by type, folder, name. Sort refuses other numbers, so the default branch serves 3.
int CompareByMethod(int method, const TFileItem &a, const TFileItem &b)
{
    switch (method) {
    case 0:
        return CompareByName(a, b);
    case 1: {
        if (int c = CompareInt(a.FileType, b.FileType))
            return c;
        if (a.IsBatchFile() && b.IsBatchFile())
            if (int c = CompareInt(a.Readings(), b.Readings()))
                return c;
        if (int c = CompareNames(a, b))
            return c;
        return CompareFolders(a, b);
    }
    case 2:
        if (int c = CompareInt(a.ModifiedTime, b.ModifiedTime))
            return c;
        return CompareByName(a, b);
    default: {
        if (int c = CompareInt(a.FileType, b.FileType))
            return c;
        if (int c = CompareFolders(a, b))
            return c;
        return CompareNames(a, b);
    }
    }
}

// Batches after the first of a multi-batch file carry no picture on disk; in
// a combination they show the first batch's.
void CopyFirstPicture(const TBatchItem &first, TBatchItem &target)
{
    // Without a first picture the target keeps whatever it has.
    if (first.Picture->HasPicture())
        target.Picture->Assign(*first.Picture);
}

} // namespace FileListImpl

// ---------------------------------------------------------------- helpers

std::int32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980)
        return (1 << 21) | (1 << 16); // 1 January 1980, the earliest DOS date
    // The year field has seven bits, so it ends at 1980 + 127 = 2107.
    if (year > 2107)
        year = 2107;
    // Example: 2024-03-05 14:30:10 gives the date 44 * 512 + 3 * 32 + 5 = 22629 and the time 14 *
    // 2048 + 30 * 32 + 5 = 29637, packed as 1483043781. Seconds are stored halved, so 10 and 11
    // give the same value.
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                               (static_cast<std::uint32_t>(month) << 5) | static_cast<std::uint32_t>(day);
    const std::uint32_t time = (static_cast<std::uint32_t>(hour) << 11) |
                               (static_cast<std::uint32_t>(minute) << 5) | static_cast<std::uint32_t>(second / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

// The result is local time, so a stored value and a fresh one for the same file agree only under
// the same time zone rules. A moment that cannot be converted becomes the earliest DOS date.
std::int32_t DosDateTimeFromUnix(std::int64_t secondsSinceEpoch)
{
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    return DosDateTimeFromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::int32_t DosDateTimeNow()
{
    return DosDateTimeFromUnix(static_cast<std::int64_t>(std::time(nullptr)));
}

std::int32_t FileSizeOf(const QString &path)
{
    struct stat st{};
    // A folder gives -1 just as a missing file does, while a scan lists folders with size 0.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return FileListImpl::ClampSize(st.st_size);
}

std::int32_t FileDateOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return DosDateTimeFromUnix(st.st_mtim.tv_sec);
}

std::uint8_t FileTypeOf(bool isFolder, const QString &name)
{
    // The folder flag wins over the name: a directory called "x.tsb" is a folder, not a batch.
    if (isFolder)
        return FileTypes::Folder;
    const QString ext = FileListImpl::LowerExtension(name);
    if (ext == QLatin1String(".tsb"))
        return FileTypes::SingleBatch;
    if (ext == QLatin1String(".tsd"))
        return FileTypes::MultiBatch;
    if (ext == QLatin1String(".tse"))
        return FileTypes::ClimateBatch;
    if (ext == QLatin1String(".tsr"))
        return FileTypes::Report;
    return FileTypes::Other;
}

namespace FileListImpl {

// One directory entry as the system returns it.
struct TScanEntry
{
    QString FileName;
    std::int32_t FileSize;
    std::int32_t ModifiedTime;
    std::uint8_t FileType;
};

// Local DOS time of a modification time. Files of one folder share few
// distinct seconds, so the last conversion is kept.
struct TDosTimeMemo
{
    // The starting value is no real file time, so the first Get always converts, even for second
    // 0.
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
    // lstat looks at the entry itself and not at its target. A path that does not exist passes
    // too, so a vanished file is not refused here.
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    return ResolvesInsideFolder(folder, path);
}

void ScanEntries(const QString &folder, std::vector<TScanEntry> &entries)
{
    // The trailing slash lets base + name form the full path. An empty folder makes opendir fail,
    // which yields no entries.
    const QString base = WithSlash(folder);
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    TDosTimeMemo times;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st{};
        // The first call follows a link; if the target is missing, the second describes the link
        // itself. An entry deleted since readdir fails both and is skipped.
        if (::fstatat(dirFd, name, &st, 0) != 0 && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isFolder = S_ISDIR(st.st_mode);
        const QString entryName = QFile::decodeName(name);
        // Links that lead out of the folder are not part of it.
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && !StaysInFolder(base, base + entryName))
            continue;
        // Folders have no size in a directory listing; files give the low 32
        // bits of theirs.
        entries.push_back({base + entryName,
                           isFolder ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size)),
                           times.Get(st.st_mtim.tv_sec), FileTypeOf(isFolder, entryName)});
    }
    ::closedir(dir);
}

} // namespace FileListImpl

void ScanFolder(const QString &folder, TFileList &list)
{
    // Only the items are replaced; the list's Folder and Dirty flag stay as they were.
    list.Clear();
    std::vector<FileListImpl::TScanEntry> entries;
    FileListImpl::ScanEntries(folder, entries);
    for (const auto &e : entries) {
        TFileItem *item = list.Add();
        item->FileSize = e.FileSize;
        item->FileName = e.FileName;
        item->ModifiedTime = e.ModifiedTime;
        item->ImageIndex = -1;
        item->FileType = e.FileType;
    }
}

// ---------------------------------------------------------------- TFileItem

TFileItem::TFileItem() : Batch(std::make_unique<TBatchItem>()) {}

TBatchList *TFileItem::Batches() const
{
    // Created on demand and kept by the item, so even an item that was never loaded hands out a
    // list, an empty one.
    if (!FBatches)
        FBatches = std::make_unique<TBatchList>();
    return FBatches.get();
}

void TFileItem::SetBatches(std::unique_ptr<TBatchList> batches)
{
    // The former list is destroyed here, so pointers obtained earlier from Batches() must not be
    // used afterwards.
    FBatches = std::move(batches);
}

TFileItem::~TFileItem() = default;

void TFileItem::SetOwnerDirty()
{
    // An item that belongs to no list has no Owner to mark.
    if (Owner)
        Owner->Dirty = true;
}

// Reads the content that FileType calls for and returns false, after logging, when reading throws.
// LoadState is changed only once the new content is in place, so after a failure the item still
// holds its earlier content and state.
bool TFileItem::Load()
{
    // An Unknown item marks the owner without looking at the disk; any other does so only when
    // size or time has moved. This must precede the read, because a successful Load overwrites
    // both values.
    if (Owner && (LoadState == LoadStates::Unknown || HasChanged()))
        SetOwnerDirty();
    // An entry of a folder listing (from a cache or a scan) that is a link
    // must lead to a file inside that folder.
    if (Owner && !Owner->Folder.isEmpty() && !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    try {
        switch (FileType) {
        case FileTypes::SingleBatch: {
            auto batch = std::make_unique<TBatchItem>();
            batch->LoadFromFile(FileName);
            Batch = std::move(batch);
            LoadState = LoadStates::Loaded;
            break;
        }
        case FileTypes::MultiBatch:
        case FileTypes::ClimateBatch: {
            auto batches = std::make_unique<TBatchList>();
            batches->LoadFromFile(FileName);
            // The first batch is needed below, so a file without any counts as not loaded.
            if (batches->Count() == 0)
                throw Exception(LoadResStringCached(SNoBatchItemAvailable));
            const QString name = FileListImpl::BaseNameOf(FileName);
            const QString folder = FileListImpl::FolderOf(FileName);
            for (int i = 0; i < batches->Count(); ++i) {
                // Name and folder come from the path, whatever the file's own batches say.
                batches->GetItem(i)->Name = name;
                batches->GetItem(i)->Folder = folder;
            }
            // Batch summarises the list: a copy of the first batch whose Readings come from the
            // whole list. It must be copied before the list is moved away.
            auto first = FileListImpl::CopyBatch(*batches->GetItem(0));
            first->Readings = batches->MaxReadings();
            SetBatches(std::move(batches));
            Batch = std::move(first);
            LoadState = LoadStates::Loaded;
            break;
        }
        case FileTypes::Report: {
            auto report = CreateFileReport();
            if (!report)
                throw Exception(LoadResStringCached(SNoReportModel));
            report->LoadFromFile(FileName);
            Report = std::move(report);
            LoadState = LoadStates::Loaded;
            break;
        }
        default:
            // Folders, reports' and batches' neighbours of other types have nothing to read; their
            // size and time are still refreshed and the result is true.
            break;
        }
        FileSize = FileSizeOf(FileName);
        ModifiedTime = FileDateOf(FileName);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Not loaded:" << FileName << e.what();
        return false;
    }
}

bool TFileItem::Save()
{
    if (LoadState != LoadStates::Loaded)
        return false; // "Cannot save file that is not loaded"
    if (Owner && !Owner->Folder.isEmpty() && !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    try {
        switch (FileType) {
        case FileTypes::SingleBatch:
            Batch->SaveToFile(FileName);
            break;
        case FileTypes::MultiBatch:
        case FileTypes::ClimateBatch:
            // The list is written, not Batch, so edits made only to the summary copy do not reach
            // a file of several batches.
            Batches()->SaveToFile(FileName, false);
            break;
        case FileTypes::Report:
            if (!Report)
                return false;
            Report->SaveToFile(FileName);
            break;
        default:
            return false;
        }
        // ModifiedTime is about to describe the saved file, so the time before the save moves to
        // PreviousModifiedTime first.
        PreviousModifiedTime = ModifiedTime;
        ModifiedTime = FileDateOf(FileName);
        FileSize = FileSizeOf(FileName);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Not saved:" << FileName << e.what();
        return false;
    }
}

bool TFileItem::HasChanged() const
{
    // Both functions give -1 for a missing file, so a deletion counts as a change for an item with
    // a recorded size and time.
    return FileDateOf(FileName) != ModifiedTime || FileSizeOf(FileName) != FileSize;
}

bool TFileItem::UpdateFromDisk()
{
    struct stat st{};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0)
        return false;
    // Folders only have to exist: their size and time are not followed.
    if (S_ISDIR(st.st_mode))
        return true;
    const std::int32_t size = FileListImpl::ClampSize(st.st_size);
    if (FileSize < 0 || size != FileSize) {
        // Storing the new value here means HasChanged no longer sees the difference; the Unknown
        // state is what remains to tell that the content is stale.
        FileSize = size;
        LoadState = LoadStates::Unknown;
    }
    const std::int32_t time = DosDateTimeFromUnix(st.st_mtim.tv_sec);
    if (time != ModifiedTime) {
        ModifiedTime = time;
        LoadState = LoadStates::Unknown;
    }
    return true;
}

bool TFileItem::IsBatchFile() const
{
    return FileType == FileTypes::SingleBatch || FileType == FileTypes::MultiBatch ||
           FileType == FileTypes::ClimateBatch;
}

QString TFileItem::ShortName() const
{
    return FileListImpl::ShortNameOf(FileName);
}

QString TFileItem::Folder() const
{
    return FileListImpl::FolderOf(FileName);
}

std::int32_t TFileItem::Readings() const
{
    // For several batches this is the figure Load took from the whole list; for a cached entry it
    // is the number from the cache.
    return Batch->Readings;
}

void TFileItem::Assign(const TFileItem *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
    // Assigning an item to itself would copy its batches onto themselves.
    if (source == this)
        return;
    // Owner is not copied: the item stays in its own list.
    FileSize = source->FileSize;
    FileType = source->FileType;
    FileName = source->FileName;
    LoadState = source->LoadState;
    ImageIndex = source->ImageIndex;
    ModifiedTime = source->ModifiedTime;
    PreviousModifiedTime = source->PreviousModifiedTime;
    // Tests the FileType copied just above. In the Unknown state nothing of the batches is copied,
    // and this item's earlier ones remain.
    if (IsBatchFile()) {
        if (LoadState == LoadStates::Loaded) {
            Batch = FileListImpl::CopyBatch(*source->Batch);
            // For a single batch the source's list is usually untouched; Batches() then creates an
            // empty one, so the copy still works.
            Batches()->Assign(source->Batches());
        } else if (LoadState == LoadStates::Header) {
            // A header stands for name and Readings only, so other fields of Batch keep their
            // values.
            Batch->Name = source->Batch->Name;
            Batch->Readings = source->Batch->Readings;
        }
    } else if (FileType == FileTypes::Report) {
        if (source->Report) {
            auto copy = CreateFileReport();
            if (copy)
                copy->Assign(*source->Report);
            Report = std::move(copy);
        } else {
            Report.reset();
        }
    }
}

void TFileItem::Assign(const TBatchFile *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
    // Only these file facts are taken in every case; the item's own FileType and LoadState choose
    // what follows. FirstBatch throws when the source has no batches.
    FileSize = source->FileSize;
    FileName = source->FileName;
    ModifiedTime = source->FileDate;
    if (FileType == FileTypes::SingleBatch) {
        if (LoadState == LoadStates::Loaded) {
            Batch = FileListImpl::CopyBatch(*source->FirstBatch());
        } else if (LoadState == LoadStates::Header) {
            const TBatchItem *first = source->FirstBatch();
            Batch->Name = first->Name;
            Batch->Readings = first->Readings;
        }
    } else if (FileType == FileTypes::MultiBatch || FileType == FileTypes::ClimateBatch) {
        if (LoadState == LoadStates::Loaded) {
            Batch = FileListImpl::CopyBatch(*source->FirstBatch());
            Batches()->Assign(source->Batches.get());
        } else if (LoadState == LoadStates::Header) {
            Batch->Name = source->FirstBatch()->Name;
        }
        // Must follow the copy of the first batch, whose own Readings would otherwise remain.
        Batch->Readings = source->Batches->MaxReadings();
    }
}

void TFileItem::WriteCacheXml(TGmXmlNodeList &list) const
{
    TGmXmlNode *file = list.AddElement(u"File");
    TGmXmlNodeList &c = file->Children();
    c.AddElement(u"FileSize")->SetAsInteger(FileSize);
    c.AddElement(u"FileType")->SetAsInteger(FileType);
    // Only the short name is stored; ReadCacheXml adds the folder the cache is found in, so the
    // entries still fit after the folder is moved.
    c.AddElement(u"FileName")->SetAsString(ShortName());
    c.AddElement(u"FileModifiedTime")->SetAsInteger(ModifiedTime);
    c.AddElement(u"Readings")->SetAsInteger(IsBatchFile() ? Batch->Readings : 0);
    // A loaded item is written as Header because the cache holds none of its content beyond
    // Readings. For Unknown the element is left out.
    if (LoadState != LoadStates::Unknown)
        c.AddElement(u"LoadState")->SetAsInteger(LoadStates::Header);
}

bool TFileItem::ReadCacheXml(const TGmXmlNode &node, const QString &folder)
{
    const TGmXmlNodeList &c = node.Children();
    const QString name = c.FindByName(u"FileName")->GetAsString();
    // The name comes from a file, so it is joined by a function that can refuse it. An empty
    // result returns before any field is changed.
    const QString path = JoinInsideFolder(folder, name, false);
    if (path.isEmpty())
        return false;
    FileSize = static_cast<std::int32_t>(c.FindByName(u"FileSize")->GetAsInteger());
    FileType = static_cast<std::uint8_t>(c.FindByName(u"FileType")->GetAsInteger());
    FileName = path;
    ModifiedTime = static_cast<std::int32_t>(c.FindByName(u"FileModifiedTime")->GetAsInteger());
    // The cache records headers at most: an entry never claims to be loaded.
    LoadState = c.FindByName(u"LoadState")->GetAsInteger() != 0 ? LoadStates::Header : LoadStates::Unknown;
    ImageIndex = -1;
    if (IsBatchFile()) {
        // Name and folder are not in the cache and are derived again from the path.
        Batch->Name = FileListImpl::BaseNameOf(path);
        Batch->Folder = FileListImpl::FolderOf(path);
        Batch->Readings = static_cast<std::int32_t>(c.FindByName(u"Readings")->GetAsInteger());
    }
    return true;
}

// ---------------------------------------------------------------- TFileList

TFileList::TFileList()
{
    FItems.reserve(1024);
}

TFileList::~TFileList() = default;

// The list owns the item. Its address survives later additions and sorting, because the vector
// moves only the owning pointers; it ends when the item is deleted or the list is cleared.
TFileItem *TFileList::Add()
{
    FItems.push_back(std::make_unique<TFileItem>());
    FItems.back()->Owner = this;
    return FItems.back().get();
}

int TFileList::IndexOf(const QString &fileName, std::uint8_t fileType) const
{
    for (int i = 0; i < Count(); ++i) {
        const TFileItem *item = GetItem(i);
        // The whole path is compared, with case, and FileTypes::Any switches the type test off.
        if (item->FileName == fileName && (fileType == FileTypes::Any || item->FileType == fileType))
            return i;
    }
    return -1;
}

int TFileList::LastIndexOf(const QString &fileName, std::uint8_t fileType) const
{
    // Searching from the end finds the last of several items with the same path, where IndexOf
    // finds the first.
    for (int i = Count() - 1; i >= 0; --i) {
        const TFileItem *item = GetItem(i);
        if (item->FileName == fileName && (fileType == FileTypes::Any || item->FileType == fileType))
            return i;
    }
    return -1;
}

void TFileList::Delete(int index)
{
    // The index must lie in 0 .. Count() - 1; erase needs an existing element.
    FItems.erase(FItems.begin() + index);
}

void TFileList::Clear()
{
    FItems.clear();
}

void TFileList::DeleteType(std::uint8_t fileType)
{
    std::erase_if(FItems, [fileType](const auto &i) { return i->FileType == fileType; });
}

void TFileList::DeleteName(const QString &shortName)
{
    // The folder is ignored, so the same name listed from several folders goes from all of them;
    // DeletePath removes one full path only.
    std::erase_if(FItems, [&shortName](const auto &i) { return i->ShortName() == shortName; });
}

void TFileList::DeletePath(const QString &fileName)
{
    std::erase_if(FItems, [&fileName](const auto &i) { return i->FileName == fileName; });
}

// Going backwards, a deletion shifts only items already visited. With the paths a, b, a, a and
// last = 2, items 2 and 0 go, the a at 3 stays, and the result is 2.
int TFileList::DeletePathUpTo(const QString &fileName, int last)
{
    // A last beyond the end means the whole list; a negative one removes nothing.
    last = std::min(last, Count() - 1);
    int removed = 0;
    for (int i = last; i >= 0; --i)
        if (GetItem(i)->FileName == fileName) {
            Delete(i);
            ++removed;
        }
    return removed;
}

void TFileList::Sort(int method, int direction)
{
    if (method < 0 || method > 3)
        throw Exception(LoadResStringCached(SUnknownSortMethod));
    // Method 1 compares Readings, which an Unknown item may not have yet. Loading happens before
    // the sort, so keys do not change during it; an item that fails to load is sorted with the
    // Readings it has.
    if (method == 1)
        for (const auto &item : FItems)
            if (item->IsBatchFile() && item->LoadState == LoadStates::Unknown)
                item->Load();
    // Zero and negative directions sort downwards. The strict "< 0" below makes equal items false
    // both ways, as std::sort requires for either sign.
    const int sign = direction <= 0 ? -1 : 1;
    std::sort(FItems.begin(), FItems.end(), [method, sign](const auto &a, const auto &b) {
        return sign * FileListImpl::CompareByMethod(method, *a, *b) < 0;
    });
}

void TFileList::SetFolder(const QString &folder)
{
    // Cleaned, so that scanned names and cached names compare equal.
    const QString path = folder.isEmpty() ? QString() : FileListImpl::WithSlash(QDir::cleanPath(folder));
    // Setting the same folder again does nothing; changes on disk are picked up by Refresh or
    // Reconcile.
    if (path == Folder)
        return;
    Clear();
    FCacheError.clear();
    const QString cache = path + QLatin1String(FolderCacheName);
    if (QFileInfo::exists(cache)) {
        try {
            // A failure here does not stop the folder from being set. Its message stays in
            // FCacheError, and entries accepted before the exception remain in the list.
            LoadCacheFile(cache);
        } catch (const std::exception &e) {
            qCWarning(lcCore) << "Folder cache not used:" << cache << e.what();
            const auto *ours = dynamic_cast<const Exception *>(&e);
            FCacheError = ours ? ours->Message() : QString::fromUtf8(e.what());
        }
    }
    Folder = path;
}

void TFileList::Refresh()
{
    // Updates the listed items and drops those whose file is gone. New files are not looked for;
    // that takes Reconcile.
    std::erase_if(FItems, [](const auto &i) { return !i->UpdateFromDisk(); });
}

// Matches the items one to one with a fresh scan by full path and returns whether anything was
// removed or added. An unchanged item survives with its cached header, while a changed one is
// removed and then added anew from the scan, so nothing cached about it remains.
bool TFileList::Reconcile()
{
    std::vector<FileListImpl::TScanEntry> scan;
    scan.reserve(FItems.size() + 16);
    FileListImpl::ScanEntries(Folder, scan);
    const QString cacheName = Folder + QLatin1String(FolderCacheName);

    // Maps each scanned path to its position in scan, which avoids searching the scan once per
    // item.
    QHash<QString, int> byPath;
    byPath.reserve(static_cast<qsizetype>(scan.size()));
    for (std::size_t i = 0; i < scan.size(); ++i)
        byPath.insert(scan[i].FileName, static_cast<int>(i));
    std::vector<bool> taken(scan.size(), false);

    const int before = Count();
    std::erase_if(FItems, [&](const auto &cached) {
        const auto it = byPath.constFind(cached->FileName);
        // The taken test removes a second cached entry for a path that has already been matched.
        if (it == byPath.constEnd() || taken[static_cast<std::size_t>(*it)])
            return true;
        const FileListImpl::TScanEntry &fresh = scan[static_cast<std::size_t>(*it)];
        if (fresh.FileType != cached->FileType || fresh.ModifiedTime != cached->ModifiedTime ||
            fresh.FileSize != cached->FileSize || fresh.FileName == cacheName)
            return true;
        taken[static_cast<std::size_t>(*it)] = true;
        return false;
    });
    // Taken before the additions: with one item removed and one added, the final count would equal
    // the old one and hide the change.
    bool changed = Count() != before;
    for (std::size_t i = 0; i < scan.size(); ++i) {
        const FileListImpl::TScanEntry &e = scan[i];
        // What no item claimed is new or changed. The cache file itself is never listed, or each
        // save would alter the listing.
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

void TFileList::SaveCache()
{
    if (Folder.isEmpty())
        return; // not a folder listing
    const QString cache = Folder + QLatin1String(FolderCacheName);
    // A cache left behind would bring its old entries back at the next SetFolder.
    if (FItems.empty()) {
        QFile::remove(cache);
        Dirty = false;
        return;
    }
    SaveCacheFile(cache);
}

void TFileList::LoadCacheFile(const QString &fileName)
{
    // Cleared first, so an unreadable or rootless cache leaves an empty list. Entries refused one
    // by one are only collected in problems, and the rest are kept.
    Clear();
    Dirty = false;
    TGmXML doc;
    QStringList problems;
    try {
        doc.LoadFromFile(fileName);
    } catch (const EGmXmlError &e) {
        // Nothing of a damaged cache is used: the folder is read afresh.
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, e.Message()));
    }
    // A cache is never written without its root (an empty listing deletes
    // it): one without is cut short.
    if (doc.Nodes().FindByName(u"FileList")->IsMissing())
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, QStringLiteral("no \"FileList\"")));
    // The entries are placed in the folder the cache lies in now; the cache itself names none.
    const QString folder = FileListImpl::FolderOf(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    const TGmXmlNode *data = doc.Nodes().FindByName(u"FileList")->Children().FindByName(u"Data");
    for (const TGmXmlNode *node : data->Children()) {
        auto item = std::make_unique<TFileItem>();
        if (!item->ReadCacheXml(*node, folder)) {
            problems.append(LoadResStringCached(SCacheEntryDropped)
                                .arg(node->Children().FindByName(u"FileName")->GetAsString()));
            continue;
        }
        // Add is bypassed so that a refused entry never enters the list; Owner must therefore be
        // set by hand.
        item->Owner = this;
        FItems.push_back(std::move(item));
    }
    // Thrown after the loop, when the accepted entries are already in the list for a caller that
    // catches this.
    if (!problems.isEmpty())
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, problems.join(u"; ")));
}

void TFileList::SaveCacheFile(const QString &fileName)
{
    TGmXML doc;
    doc.SetIncludeHeader(true);
    TGmXmlNode *data = doc.Nodes().AddElement(u"FileList")->Children().AddElement(u"Data");
    for (const auto &item : FItems)
        item->WriteCacheXml(data->Children());
    // Written beside and renamed over: a reader never sees half a cache.
    doc.SaveToFile(fileName);
    // Reached only if SaveToFile did not throw, so a failed write leaves the list dirty.
    Dirty = false;
}

void TFileList::Assign(const TFileList &source)
{
    if (&source == this)
        return;
    // Items and the Dirty flag are replaced, while Folder stays this list's own.
    Clear();
    Dirty = source.Dirty;
    for (const auto &item : source.FItems)
        Add()->Assign(item.get());
}

// ---------------------------------------------------------------- TBatchFile

TBatchFile::TBatchFile() : Batches(std::make_unique<TBatchList>()) {}

TBatchFile::~TBatchFile() = default;

void TBatchFile::LoadFromFile(const QString &fileName)
{
    // Read whole before anything changes: a file that fails to load leaves
    // the batches and the file fields as they were.
    const QString ext = FileListImpl::LowerExtension(fileName);
    // Stays null for any other extension: the file fields are then still set, but the batches are
    // left as they are.
    std::unique_ptr<TBatchList> loaded;
    if (ext == QLatin1String(".tsb")) {
        loaded = std::make_unique<TBatchList>();
        loaded->Add()->LoadFromFile(fileName);
    } else if (ext == QLatin1String(".tsd") || ext == QLatin1String(".tse")) {
        loaded = std::make_unique<TBatchList>();
        loaded->LoadFromFile(fileName);
        const QString name = FileListImpl::BaseNameOf(fileName);
        const QString folder = FileListImpl::FolderOf(fileName);
        for (int i = 0; i < loaded->Count(); ++i) {
            loaded->GetItem(i)->Name = name;
            loaded->GetItem(i)->Folder = folder;
        }
    }
    FileName = fileName;
    FileDate = FileDateOf(fileName);
    FileSize = FileSizeOf(fileName);
    FileCount = 1;
    // The contents are exchanged, so the list object that Batches points to remains the same one.
    if (loaded)
        Batches->SwapItems(*loaded);
}

void TBatchFile::Save()
{
    // The extension chooses the form, and a ".tsb" receives the first batch only. After several
    // files were combined FileName is empty, so this ends in the exception.
    const QString ext = FileListImpl::LowerExtension(FileName);
    if (ext == QLatin1String(".tsb"))
        FirstBatch()->SaveToFile(FileName);
    else if (ext == QLatin1String(".tsd") || ext == QLatin1String(".tse"))
        Batches->SaveToFile(FileName, false);
    else
        throw Exception(LoadResStringCached(SUnknownBatchFileType));
    // Read back after writing, so the fields describe the file as saved.
    FileDate = FileDateOf(FileName);
    FileSize = FileSizeOf(FileName);
}

TBatchItem *TBatchFile::FirstBatch() const
{
    // Callers use the result without a null test, so an empty list has to throw.
    if (Batches->Count() == 0)
        throw Exception(LoadResStringCached(SNoBatchItemAvailable));
    return Batches->GetItem(0);
}

// Gathers copies of the batches of all batch files in list order and returns whether there was
// more than one file. Three files with 1, 2 and 4 batches give 7 batches, with FileCount and
// FileSize both 3. Nothing is loaded here, so the items should already be.
bool TBatchFile::CombineFrom(const TFileList &list)
{
    Batches->Clear();
    FileCount = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TFileItem *item = list.GetItem(i);
        if (!item->IsBatchFile())
            continue;
        ++FileCount;
        // These values are final only when a single file is found; for several they are replaced
        // below.
        FileName = item->FileName;
        FileDate = item->ModifiedTime;
        FileSize = item->FileSize;
        if (item->FileType == FileTypes::SingleBatch) {
            Batches->Add()->Assign(item->Batch.get());
        } else {
            // A file whose list was never loaded adds no batches here but still counts in
            // FileCount.
            const TBatchList &source = *item->Batches();
            for (int b = 0; b < source.Count(); ++b) {
                TBatchItem *copy = Batches->Add();
                copy->Assign(source.GetItem(b));
                if (b > 0)
                    FileListImpl::CopyFirstPicture(*source.GetItem(0), *copy);
            }
        }
    }
    Combined = FileCount > 1;
    // A combination has no file of its own: the size field holds the number of files and the date
    // the moment of combining, and Differs compares both.
    if (Combined) {
        FileName.clear();
        FileDate = DosDateTimeNow();
        FileSize = FileCount;
    }
    return Combined;
}

void TBatchFile::SelectBatches(const QString &name, const TBatchList &list)
{
    FileCount = 1;
    // The source must not be this object's own Batches, which is emptied before it is read. If no
    // name matches, the list stays empty and FirstBatch throws.
    Batches->Clear();
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Name == name)
            Batches->Add()->Assign(list.GetItem(i));
}

void TBatchFile::Assign(const TBatchFile *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
    // Returning early keeps Batches from being assigned to itself.
    if (source == this)
        return;
    FileName = source->FileName;
    FileSize = source->FileSize;
    Combined = source->Combined;
    FileDate = source->FileDate;
    Batches->Assign(source->Batches.get());
    FileCount = source->FileCount;
}

// Compares only the file's name, size, date and the Combined flag; differences in the batches
// themselves or in FileCount go unnoticed.
bool TBatchFile::Differs(const TBatchFile &other) const
{
    return FileName != other.FileName || FileSize != other.FileSize || FileDate != other.FileDate ||
           Combined != other.Combined;
}

/*
 * Keeps one listed file's state in step with the disk and loads, saves and copies its contents.
 * Load reads a whole file, while LoadHeader reads just the reading count of a single-batch file
 * and turns to Load when that does not work. Both record the size and time that HasChanged later
 * compares, and mark the owning list dirty when the entry was unknown or had changed. The batch
 * sits in a holder that keeps a header's name and count aside and makes the object on first real
 * access.
 */
#include "core/files/UnitFileItem.h"
#include "core/files/UnitFileListInternal.h"
#include "core/text/UnitPerformance.h"
#include "core/UnitLogCore.h"

#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/files/UnitFileReport.h"

#include "core/text/UnitNumberText.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileIO.h"

#include <QFile>

#include <sys/stat.h>

// ---------------------------------------------------------------- TFileBatch

TFileBatch::~TFileBatch()
{
    std::unique_ptr<TBatchItem> owned(FMade.load(std::memory_order_acquire));
}

// Publishes the new batch with a compare-exchange, so that threads asking at once end up with one
// object. The header fields are plain and read here without a lock: SetHeader and assignment must
// not run while other threads read the entry.
TBatchItem *TFileBatch::Make() const
{
    auto made = std::make_unique<TBatchItem>();
    if (!FHeaderPath.isEmpty()) {
        made->Name = FileListImpl::BaseNameOf(FHeaderPath);
        made->Folder = FileListImpl::FolderOf(FHeaderPath);
    }
    made->Readings = FHeaderReadings;
    // Another reader may have made it meanwhile: theirs is kept.
    TBatchItem *expected = nullptr;
    if (FMade.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return made.release();
    // The failed exchange has put the other thread's pointer into expected; made deletes the spare
    // batch on return.
    return expected;
}

TFileBatch &TFileBatch::operator=(std::unique_ptr<TBatchItem> batch)
{
    // The old batch is deleted when this function returns, so pointers taken from get() earlier
    // must not be used afterwards.
    std::unique_ptr<TBatchItem> old(FMade.exchange(batch.release(), std::memory_order_acq_rel));
    // Otherwise assigning null would bring back a batch named after the old header on the next
    // access.
    FHeaderPath.clear();
    FHeaderReadings = 0;
    return *this;
}

// A batch already made is changed in place, so pointers to it stay valid and its other fields keep
// their values.
void TFileBatch::SetHeader(const QString &path, std::int32_t readings)
{
    if (TBatchItem *made = FMade.load(std::memory_order_acquire)) {
        made->Name = FileListImpl::BaseNameOf(path);
        made->Folder = FileListImpl::FolderOf(path);
        made->Readings = readings;
        return;
    }
    FHeaderPath = path;
    FHeaderReadings = readings;
}

QString TFileBatch::Name() const
{
    if (const TBatchItem *made = FMade.load(std::memory_order_acquire))
        return made->Name;
    return FHeaderPath.isEmpty() ? get()->Name : FileListImpl::BaseNameOf(FHeaderPath);
}

std::int32_t TFileBatch::Readings() const
{
    const TBatchItem *made = FMade.load(std::memory_order_acquire);
    return made ? made->Readings : FHeaderReadings;
}

// ---------------------------------------------------------------- TFileItem

TFileItem::TFileItem() = default;

// FBatches is a plain pointer, not an atomic one as in TFileBatch: two threads must not make the
// first call at once.
TBatchList *TFileItem::Batches() const
{
    if (!FBatches)
        FBatches = std::make_unique<TBatchList>();
    return FBatches.get();
}

void TFileItem::SetBatches(std::unique_ptr<TBatchList> batches)
{
    FBatches = std::move(batches);
}

// Defined here because unique_ptr needs the full list and report types to delete them, and the
// header just declares them.
TFileItem::~TFileItem() = default;

void TFileItem::SetOwnerDirty()
{
    if (Owner)
        Owner->Dirty = true;
}

bool TFileItem::Load(const TGmXmlTimings &files)
{
    // Tested before anything is read, because a successful load overwrites the state, time and
    // size that the test depends on.
    if (Owner && (LoadState == LoadStates::Unknown || HasChanged()))
        SetOwnerDirty();
    // An entry of a folder listing (from a cache or a scan) that is a link
    // must lead to a file inside that folder.
    if (Owner && !Owner->Folder.isEmpty() && !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    try {
        switch (FileType) {
        case FileTypes::SingleBatch: {
            // Read into a fresh batch first: when LoadFromFile throws, the batch and state held
            // before are still there.
            auto batch = std::make_unique<TBatchItem>();
            batch->LoadFromFile(FileName, files);
            Batch = std::move(batch);
            LoadState = LoadStates::Loaded;
            break;
        }
        case FileTypes::MultiBatch:
        case FileTypes::ClimateBatch: {
            auto batches = std::make_unique<TBatchList>();
            batches->LoadFromFile(FileName, files);
            if (batches->Count() == 0)
                throw Exception(LoadResStringCached(SNoBatchItemAvailable));
            const QString name = FileListImpl::BaseNameOf(FileName);
            const QString folder = FileListImpl::FolderOf(FileName);
            for (int i = 0; i < batches->Count(); ++i) {
                batches->GetItem(i)->Name = name;
                batches->GetItem(i)->Folder = folder;
            }
            // Batch stands for the whole file in a listing: a copy of the first batch with the
            // largest reading count. Batches of 10, 25 and 7 readings show 25, while the first one
            // in the list keeps its 10.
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

namespace FileListImpl {

// The batch writer puts "Readings" among the first fields, long before the
// row lists and the picture; this much of a file holds it.
constexpr qsizetype HeaderBytes = 4096;

// The reading count as a whole load reads it: the text of the first
// "Readings" element. False when the start of the file does not hold it
// before any row list or picture (an older or hand-made file).
bool HeaderReadings(const QByteArray &head, std::int32_t &readings)
{
    const QByteArrayView bytes(head);
    const qsizetype open = bytes.indexOf("<Readings>");
    if (open < 0)
        return false;
    const QByteArrayView before = bytes.first(open);
    if (before.contains("<Data") || before.contains("<Picture"))
        return false;
    // sizeof counts the terminating zero, hence the minus one. With the opening tag at offset 100,
    // from is 110; a closing tag at 112 leaves two bytes, such as "25".
    const qsizetype from = open + qsizetype(sizeof "<Readings>") - 1;
    const qsizetype close = bytes.indexOf("</Readings>", from);
    // A count cut off by the end of the bytes read is refused, not taken as a shorter number.
    if (close < 0)
        return false;
    qint64 value = 0;
    if (!TryParseXmlInteger(FromWin1252(bytes.sliced(from, close - from)), value))
        return false;
    readings = static_cast<std::int32_t>(value);
    return true;
}

} // namespace FileListImpl

// A loaded item goes through Load so that its full contents are replaced, not just its name and
// count.
bool TFileItem::LoadHeader()
{
    if (FileType != FileTypes::SingleBatch || LoadState == LoadStates::Loaded)
        return Load();
    if (Owner && (LoadState == LoadStates::Unknown || HasChanged()))
        SetOwnerDirty();
    // One open of the file gives the header, its size and its time; a name
    // that is a link is checked once the read says so, and nothing read
    // through a link that leads out of the folder is kept.
    QByteArray head;
    TReadFileFacts facts;
    const bool read = ReadRegularFile(FileName, head, FileListImpl::HeaderBytes, &facts).Ok();
    if (read && facts.ThroughLink && Owner && !Owner->Folder.isEmpty() &&
        !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    std::int32_t readings = 0;
    if (!read || !FileListImpl::HeaderReadings(head, readings))
        return Load();
    Batch.SetHeader(FileName, readings);
    LoadState = LoadStates::Header;
    FileSize = FileListImpl::ClampSize(facts.Size);
    ModifiedTime = DosDateTimeFromUnix(facts.ModifiedSeconds);
    return true;
}

bool TFileItem::Save(QString *error, const TGmXmlTimings &files)
{
    // A header is not enough to save from: its batch would hold no more than a name, a folder and
    // a count.
    if (LoadState != LoadStates::Loaded || (FileType == FileTypes::Report && !Report)) {
        if (error)
            *error = LoadResStringCached(SCannotSaveNotLoaded);
        return false;
    }
    if (Owner && !Owner->Folder.isEmpty() && !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    try {
        switch (FileType) {
        case FileTypes::SingleBatch:
            Batch->SaveToFile(FileName, files);
            break;
        case FileTypes::MultiBatch:
        case FileTypes::ClimateBatch:
            // The list is what gets written: a change made to Batch alone, a copy of the first
            // batch, does not reach the file.
            Batches()->SaveToFile(FileName, false, files);
            break;
        case FileTypes::Report:
            if (!Report)
                return false;
            Report->SaveToFile(FileName);
            break;
        default:
            return false;
        }
        // Size and time are taken again after the write, so that HasChanged does not report this
        // item's own save.
        PreviousModifiedTime = ModifiedTime;
        ModifiedTime = FileDateOf(FileName);
        FileSize = FileSizeOf(FileName);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Not saved:" << FileName << e.what();
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool TFileItem::HasChanged() const
{
    return FileDateOf(FileName) != ModifiedTime || FileSizeOf(FileName) != FileSize;
}

// Takes size and time from the disk without reading contents; false means that stat failed, as for
// a file that is gone. Any difference must also reset the state: HasChanged sees none afterwards,
// so it is Unknown that makes the next load mark the owner dirty.
bool TFileItem::UpdateFromDisk()
{
    struct stat st{};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return true;
    const std::int32_t size = FileListImpl::ClampSize(st.st_size);
    if (FileSize < 0 || size != FileSize) {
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
    return Batch.Readings();
}

// Copies as much content as the source's LoadState allows. Owner stays as it is, so the copy can
// belong to another list; a batch file in the Unknown state leaves the batch held here untouched.
void TFileItem::Assign(const TFileItem *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
    if (source == this)
        return;
    FileSize = source->FileSize;
    FileType = source->FileType;
    FileName = source->FileName;
    LoadState = source->LoadState;
    ImageIndex = source->ImageIndex;
    ModifiedTime = source->ModifiedTime;
    PreviousModifiedTime = source->PreviousModifiedTime;
    if (IsBatchFile()) {
        if (LoadState == LoadStates::Loaded) {
            Batch = FileListImpl::CopyBatch(*source->Batch);
            Batches()->Assign(source->Batches());
        } else if (LoadState == LoadStates::Header) {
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

// FileType and LoadState are not taken from the source: they must be set beforehand, since they
// decide how much is copied.
void TFileItem::Assign(const TBatchFile *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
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
        // Must follow the copy above, which brings the first batch's own count with it.
        Batch->Readings = source->Batches->MaxReadings();
    }
}

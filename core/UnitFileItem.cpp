/*
 * Implements one entry of a file listing: its size, DOS time and type, its load state, and the
 * batches or report read from it. Load fills the content according to FileType and then records
 * size and time, which HasChanged and UpdateFromDisk later compare with the disk. Failures while
 * reading or writing content are logged and become a false result, whereas both Assign methods
 * throw on a null source. For a file of several batches, Batch is a separate copy of the first one
 * that carries the whole list's Readings figure.
 */
#include "core/UnitFileItem.h"
#include "core/UnitFileListInternal.h"
#include "core/UnitPerformance.h"
#include "core/UnitLogCore.h"

#include "core/UnitBatchFile.h"
#include "core/UnitBatchItem.h"
#include "core/UnitBatchList.h"
#include "core/UnitFileList.h"
#include "core/UnitFileReport.h"

#include <QFile>

#include <sys/stat.h>

TFileItem::TFileItem() : Batch(std::make_unique<TBatchItem>()) {}

TBatchList *TFileItem::Batches() const
{
    // The list is made on first request, even through a const item, so callers never get null.
    if (!FBatches)
        FBatches = std::make_unique<TBatchList>();
    return FBatches.get();
}

void TFileItem::SetBatches(std::unique_ptr<TBatchList> batches)
{
    FBatches = std::move(batches);
}

TFileItem::~TFileItem() = default;

void TFileItem::SetOwnerDirty()
{
    if (Owner)
        Owner->Dirty = true;
}

bool TFileItem::Load()
{
    // The owner is marked before the attempt, so it is dirty even when the load then fails.
    if (Owner && (LoadState == LoadStates::Unknown || HasChanged()))
        SetOwnerDirty();
    // An entry of a folder listing (from a cache or a scan) that is a link
    // must lead to a file inside that folder.
    if (Owner && !Owner->Folder.isEmpty() && !FileListImpl::StaysInFolder(Owner->Folder, FileName))
        return false;
    try {
        switch (FileType) {
        case FileTypes::SingleBatch: {
            // Reading into a fresh object means that a load that throws leaves the old Batch in
            // place.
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
            if (batches->Count() == 0)
                throw Exception(LoadResStringCached(SNoBatchItemAvailable));
            const QString name = FileListImpl::BaseNameOf(FileName);
            const QString folder = FileListImpl::FolderOf(FileName);
            for (int i = 0; i < batches->Count(); ++i) {
                batches->GetItem(i)->Name = name;
                batches->GetItem(i)->Folder = folder;
            }
            // Being a copy, it can take the Readings of the whole list without altering the list's
            // own first batch.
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
        // These two values are the baseline for HasChanged. Types without content to read also get
        // here and return true with LoadState unchanged.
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
            Batches()->SaveToFile(FileName, false);
            break;
        case FileTypes::Report:
            // Loaded does not guarantee a report: Assign leaves Report null when CreateFileReport
            // gives none.
            if (!Report)
                return false;
            Report->SaveToFile(FileName);
            break;
        default:
            return false;
        }
        // The time is read back from the disk so that HasChanged does not take the item's own save
        // for a foreign change.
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
    // A missing file gives -1 for both values and so differs from any recorded state.
    return FileDateOf(FileName) != ModifiedTime || FileSizeOf(FileName) != FileSize;
}

// False means the file is gone. A new size or time only lowers LoadState to Unknown; content
// already loaded stays until the next Load.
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
    return Batch->Readings;
}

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
    // FileType and LoadState were copied above, so these branches follow the source's type and
    // state.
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
            // CreateFileReport may give null, in which case Report ends up empty.
            if (copy)
                copy->Assign(*source->Report);
            Report = std::move(copy);
        } else {
            Report.reset();
        }
    }
}

// FileType and LoadState stay the item's own and decide how much is taken from the source.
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
        // Set after the copy, which would otherwise leave the first batch's own Readings here; it
        // applies in every load state.
        Batch->Readings = source->Batches->MaxReadings();
    }
}

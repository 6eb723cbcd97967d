/*
 * Holds the batches of one file, or of several merged, together with the name, date and size that
 * identify their origin. Loading picks the reader by file extension and Save picks the writer the
 * same way, while both CombineFrom forms run through Gather, which rebuilds the batches from a
 * file list. Differs compares the identifying fields, so they are refreshed whenever a file is
 * loaded or saved.
 */
#include "core/batch/UnitBatchFile.h"
#include "core/files/UnitFileListInternal.h"
#include "core/text/UnitPerformance.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/pictures/UnitVostGraphic.h"

namespace BatchFileImpl {

// Batches after the first of a multi-batch file carry no picture on disk; in
// a combination they show the first batch's.
void CopyFirstPicture(const TBatchItem &first, TBatchItem &target)
{
    if (first.Picture->HasPicture())
        target.Picture->Assign(*first.Picture);
}

} // namespace BatchFileImpl

TBatchFile::TBatchFile() : Batches(std::make_unique<TBatchList>()) {}

TBatchFile::~TBatchFile() = default;

void TBatchFile::LoadFromFile(const QString &fileName)
{
    // Read whole before anything changes: a file that fails to load leaves
    // the batches and the file fields as they were.
    const QString ext = FileListImpl::LowerExtension(fileName);
    // Stays null for any other extension: the file fields are then still set, but Batches keeps
    // its content.
    std::unique_ptr<TBatchList> loaded;
    if (ext == QLatin1String(".tsb")) {
        loaded = std::make_unique<TBatchList>();
        loaded->Add()->LoadFromFile(fileName);
    } else if (ext == QLatin1String(".tsd") || ext == QLatin1String(".tse")) {
        loaded = std::make_unique<TBatchList>();
        loaded->LoadFromFile(fileName);
        const QString name = FileListImpl::BaseNameOf(fileName);
        const QString folder = FileListImpl::FolderOf(fileName);
        // Every batch of a multi-batch file gets the name and folder of the file it came from.
        for (int i = 0; i < loaded->Count(); ++i) {
            loaded->GetItem(i)->Name = name;
            loaded->GetItem(i)->Folder = folder;
        }
    }
    FileName = fileName;
    FileDate = FileDateOf(fileName);
    FileSize = FileSizeOf(fileName);
    FileCount = 1;
    if (loaded)
        Batches->SwapItems(*loaded);
}

void TBatchFile::Save()
{
    const QString ext = FileListImpl::LowerExtension(FileName);
    // A .tsb file takes the first batch alone; with no batch at all, FirstBatch raises before
    // anything is written.
    if (ext == QLatin1String(".tsb"))
        FirstBatch()->SaveToFile(FileName);
    else if (ext == QLatin1String(".tsd") || ext == QLatin1String(".tse"))
        Batches->SaveToFile(FileName, false);
    else
        throw Exception(LoadResStringCached(SUnknownBatchFileType));
    // Writing changes both values, and stale ones would make Differs report a change.
    FileDate = FileDateOf(FileName);
    FileSize = FileSizeOf(FileName);
}

// The batch stays owned by Batches; an empty list raises instead of giving null.
TBatchItem *TBatchFile::FirstBatch() const
{
    if (Batches->Count() == 0)
        throw Exception(LoadResStringCached(SNoBatchItemAvailable));
    return Batches->GetItem(0);
}

bool TBatchFile::CombineFrom(const TFileList &list)
{
    return Gather(list, false);
}

bool TBatchFile::CombineFrom(TFileList &&list)
{
    return Gather(list, true);
}

bool TBatchFile::Gather(const TFileList &list, bool take)
{
    // Taking swaps with a freshly added batch, so the source item is left holding that new batch's
    // content; copying leaves the source untouched.
    auto place = [take](TBatchItem &to, TBatchItem &from) {
        if (take)
            to.Swap(from);
        else
            to.Assign(&from);
    };
    Batches->Clear();
    FileCount = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TFileItem *item = list.GetItem(i);
        if (!item->IsBatchFile())
            continue;
        ++FileCount;
        // Overwritten by each batch file in turn, so they are right as they stand when there is
        // just one.
        FileName = item->FileName;
        FileDate = item->ModifiedTime;
        FileSize = item->FileSize;
        if (item->FileType == FileTypes::SingleBatch) {
            place(*Batches->Add(), *item->Batch.get());
        } else {
            TBatchList &source = *item->Batches();
            // Points at the placed batch, not the source one, which no longer has the picture
            // after a swap.
            TBatchItem *first = nullptr;
            for (int b = 0; b < source.Count(); ++b) {
                TBatchItem *copy = Batches->Add();
                place(*copy, *source.GetItem(b));
                if (b == 0)
                    first = copy;
                else
                    BatchFileImpl::CopyFirstPicture(*first, *copy);
            }
        }
    }
    // Three batch files give an empty name, the current time and a FileSize of 3; a single one
    // keeps its own name, date and size.
    Combined = FileCount > 1;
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
    // Cleared before the loop reads the list, so the list must not be this object's own Batches.
    // Names match by exact case, and no match leaves Batches empty.
    Batches->Clear();
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Name == name)
            Batches->Add()->Assign(list.GetItem(i));
}

void TBatchFile::Assign(const TBatchFile *source)
{
    if (!source)
        throw Exception(LoadResStringCached(SCannotAssignFileItem));
    if (source == this)
        return;
    FileName = source->FileName;
    FileSize = source->FileSize;
    Combined = source->Combined;
    FileDate = source->FileDate;
    Batches->Assign(source->Batches.get());
    FileCount = source->FileCount;
}

// Batches themselves are not compared, so edits in memory go unnoticed here.
bool TBatchFile::Differs(const TBatchFile &other) const
{
    return FileName != other.FileName || FileSize != other.FileSize || FileDate != other.FileDate ||
           Combined != other.Combined;
}

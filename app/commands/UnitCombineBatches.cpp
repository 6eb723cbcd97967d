/*
 * Builds one new file out of several batch files, or empties the readings of existing ones.
 * Combining works on copies collected in a local list, so the source entries keep their batches,
 * though an entry may get loaded on the way. Clearing changes the files themselves: with a saver
 * the change is made inside SaveEdit on the newest content known for the path, without one
 * directly on the entry, which is then saved. Both go through each entry in turn and pass over
 * what cannot be read.
 */
#include "app/commands/UnitCombineBatches.h"

#include "app/shell/UnitLogApp.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/text/UnitUtilsNames.h"
#include "platform/UnitException.h"

namespace CombineBatchesImpl {

// The batches of a loaded entry: the one batch of a ".tsb", every batch of
// a ".tsd" or ".tse".
std::vector<TBatchItem *> BatchesOf(const TFileItem &entry)
{
    // The returned pointers still belong to the entry, so they must not be deleted or kept beyond
    // a reload of it.
    std::vector<TBatchItem *> batches;
    if (entry.FileType == FileTypes::SingleBatch) {
        batches.push_back(entry.Batch.get());
    } else {
        TBatchList *list = entry.Batches();
        for (int i = 0; i < list->Count(); ++i)
            batches.push_back(list->GetItem(i));
    }
    return batches;
}

// The type is tested first, so Load is never called on something that is not a batch file. An
// entry that is already loaded whole is used as it is in memory.
bool ReadWhole(TFileItem &entry)
{
    return entry.IsBatchFile() && (entry.LoadState == LoadStates::Loaded || entry.Load());
}

} // namespace CombineBatchesImpl

using namespace CombineBatchesImpl;

QString CombineBatchFiles(const std::vector<TFileItem *> &entries, bool linear, const QString &folder)
{
    TBatchList list;
    for (TFileItem *entry : entries) {
        if (!ReadWhole(*entry))
            continue;
        for (TBatchItem *batch : BatchesOf(*entry)) {
            TBatchItem *copy = list.Add();
            copy->Assign(batch);
            // A single batch takes its name from its file, "Wall 3.tsb" giving "Wall 3"; batches
            // out of a multi-batch file keep their own description.
            if (entry->FileType == FileTypes::SingleBatch)
                copy->Description = ExtractFileNameNoExt(entry->FileName);
        }
    }
    // Checked before a name is chosen, so nothing is written when no batch was found.
    if (list.Count() == 0)
        return QString();
    const QString path = linear
                             ? MakeUniqueName(folder, LoadResString(SCombinedLinearName), QStringLiteral(".tsb"))
                             : MakeUniqueName(folder, LoadResString(SCombinedColumnName), QStringLiteral(".tsd"));
    if (linear) {
        std::unique_ptr<TBatchItem> combined = list.Combine();
        // The same mark that ResetBatch sets for a batch tied to no gauge.
        combined->GaugeTypeID = QStringLiteral("NO_GAUGE");
        combined->SaveToFile(path);
    } else {
        for (int i = 0; i < list.Count(); ++i) {
            // Notes and tags are removed from the copies only; the source files keep theirs.
            list.GetItem(i)->Note.clear();
            list.GetItem(i)->Tags.Clear();
        }
        list.SaveToFile(path, false);
    }
    return path;
}

// The reading count is held apart from the rows, so both have to be zeroed. The two probe sides, 0
// and 1, are each cleared.
void ResetBatch(TBatchItem &batch, TDateTime now)
{
    batch.SetRowCount(0);
    batch.CreationDate = now;
    batch.UpdateDate = now;
    batch.Readings = 0;
    batch.GaugeTypeID = QStringLiteral("NO_GAUGE");
    batch.ProbeSerialNumber.clear();
    batch.ProbeType.clear();
    batch.SetProbeSideType(0, QString());
    batch.SetProbeSideType(1, QString());
    batch.GaugeSerialNumber.clear();
}

QStringList ClearBatchFiles(const std::vector<TFileItem *> &entries, TThreadBatchSave *saver)
{
    QStringList failed;
    for (TFileItem *entry : entries) {
        if (!entry->IsBatchFile())
            continue;
        const QString path = entry->FileName;
        // Taken once per entry, so all batches of one file get the same creation and update time.
        const TDateTime now = Now();
        try {
            if (saver) {
                // One step with the saver's producers of this path: what it
                // queued or has taken for writing is older than the clear.
                TBatchFile out;
                const bool written = saver->SaveEdit(
                    path, out, [&](const TBatchFile *newest, const QString &problem, TBatchFile &into) {
                        // A null `newest` means there is nothing to clear. Returning false skips
                        // the entry, which is logged if a reason was given and not counted as
                        // failed.
                        if (!newest) {
                            if (!problem.isEmpty())
                                qCInfo(lcApp) << "batch not cleared, unreadable:" << path << problem;
                            return false;
                        }
                        into.Assign(newest);
                        for (int i = 0; i < into.Batches->Count(); ++i)
                            ResetBatch(*into.Batches->GetItem(i), now);
                        return true;
                    });
                if (written) {
                    // The entry holds the whole of what was written.
                    entry->LoadState = LoadStates::Loaded;
                    entry->Assign(&out);
                }
                continue;
            }
            if (!ReadWhole(*entry))
                continue;
            for (TBatchItem *batch : BatchesOf(*entry))
                ResetBatch(*batch, now);
            // For a multi-batch file this is a count outside the listed batches, which the loop
            // above did not reach.
            entry->Batch->Readings = 0;
            QString error;
            if (!entry->Save(&error)) {
                qCWarning(lcApp) << "cleared batch not written:" << path << error;
                failed << path;
                // The entry was already emptied in memory, so it is read again to match the file
                // that was not overwritten.
                entry->Load();
            }
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "cleared batch not written:" << path << e.what();
            failed << path;
            entry->Load();
        }
    }
    return failed;
}

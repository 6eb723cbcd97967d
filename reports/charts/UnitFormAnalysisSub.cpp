/*
 * Finds the batch at the viewer's current column and lends it to a pane's renderer while that
 * builds its model. WithShownBatch points the renderer at the snapshot's batch if reading it
 * changes nothing, and otherwise swaps a working copy into the renderer's own batch.
 * TAnalysisWorkBatch, when the panes share one, keeps that copy and the bins under one key of file
 * address and column, so both must be dropped together when the key changes.
 */
#include "reports/charts/UnitFormAnalysisSub.h"

#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "reports/charts/UnitAnalysisHost.h"

TFormAnalysisSub::TFormAnalysisSub(QWidget *parent) : QWidget(parent), BatchFile(std::make_shared<TBatchFile>()) {}

TFormAnalysisSub::~TFormAnalysisSub() = default;

void TFormAnalysisSub::RefreshAnalysis() {}

int TFormAnalysisSub::ShownColumn() const
{
    return Host ? Host->CurrentColumn() : 0;
}

const TBatchItem *TFormAnalysisSub::ShownBatch() const
{
    const int column = ShownColumn();
    if (!BatchFile || column < 0 || column >= BatchFile->Batches->Count())
        return nullptr;
    return BatchFile->Batches->GetItem(column);
}

TAnalysisWorkBatch::TAnalysisWorkBatch() = default;

TAnalysisWorkBatch::~TAnalysisWorkBatch() = default;

TBinCache &TAnalysisWorkBatch::BinsFor(const TBatchFile &file, int column)
{
    // The file is known by its address alone, so a work batch must not be kept beyond the life of
    // the file it was used with.
    if (FFile != &file || FColumn != column) {
        FBatch.reset();
        Bins.Clear();
        FFile = &file;
        FColumn = column;
    }
    return Bins;
}

TBatchItem &TAnalysisWorkBatch::For(const TBatchFile &file, int column)
{
    if (!FBatch || FFile != &file || FColumn != column) {
        FBatch = std::make_unique<TBatchItem>();
        Bins.Clear();
        // A column outside the file leaves an empty batch, which is kept under its key like any
        // other.
        if (column >= 0 && column < file.Batches->Count())
            FBatch->Assign(file.Batches->GetItem(column));
        FFile = &file;
        FColumn = column;
    }
    return *FBatch;
}

bool TFormAnalysisSub::ReadableInPlace(const TBatchItem &batch)
{
    return !batch.StatisticsOutOfDate();
}

void TFormAnalysisSub::WithShownBatch(TBatchItem &target, const std::function<void()> &build, TBinCache **bins,
                                      const TBatchItem **read)
{
    const TBatchItem *shown = ShownBatch();
    if (read && shown && ReadableInPlace(*shown)) {
        *read = shown;
        if (bins)
            *bins = Work ? &Work->BinsFor(*BatchFile, ShownColumn()) : nullptr;
        // The destructor also runs when build throws, so the renderer never keeps pointers into a
        // snapshot that may go away.
        struct TLetGo
        {
            const TBatchItem **Read;
            TBinCache **Bins;
            ~TLetGo()
            {
                *Read = nullptr;
                if (Bins)
                    *Bins = nullptr;
            }
        } letGo{read, bins};
        build();
        return;
    }
    std::unique_ptr<TBatchItem> own;
    TBatchItem *lent = nullptr;
    if (Work && BatchFile) {
        lent = &Work->For(*BatchFile, ShownColumn());
        if (bins)
            *bins = &Work->Bins;
    } else {
        own = std::make_unique<TBatchItem>();
        if (shown)
            own->Assign(shown);
        lent = own.get();
    }
    // Swapping moves the contents over without a second copy. The guard below swaps them back even
    // on an exception, so the next pane finds the shared copy whole.
    target.Swap(*lent);
    struct TGiveBack
    {
        TBatchItem &Target, &Lent;
        TBinCache **Bins;
        ~TGiveBack()
        {
            Target.Swap(Lent);
            if (Bins)
                *Bins = nullptr;
        }
    } back{target, *lent, bins};
    build();
}

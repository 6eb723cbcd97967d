#pragma once
// One pane of the analysis tab: its own view of the batches on show and one
// operation that redraws it. Panes share the viewer's batches (an immutable
// snapshot) instead of each holding a deep copy, so a large batch costs its
// memory once however many panes show it.
#include <QWidget>

#include <functional>
#include <memory>

#include "reports/charts/UnitBinLayout.h"

class IAnalysisHost;
class TBatchFile;
class TBatchItem;

// What the chart panes of one refresh share: the bins of the shown batch
// and, when that batch cannot be read in place, one working copy of it that
// each renderer borrows (its own batch is swapped with it while it builds
// its model), so a large batch is copied at most once, not once per pane.
class TAnalysisWorkBatch
{
public:
    TAnalysisWorkBatch();
    ~TAnalysisWorkBatch();
    // The copy of batch `column` of the file, made on first use.
    TBatchItem &For(const TBatchFile &file, int column);
    // The bins of batch `column` of the file read in place (no copy).
    TBinCache &BinsFor(const TBatchFile &file, int column);
    // The bins of that copy, shared by the distribution charts.
    TBinCache Bins;

private:
    const TBatchFile *FFile = nullptr;
    int FColumn = -1;
    std::unique_ptr<TBatchItem> FBatch;
};

class TFormAnalysisSub : public QWidget
{
    Q_OBJECT
public:
    explicit TFormAnalysisSub(QWidget *parent = nullptr);
    ~TFormAnalysisSub() override;

    // The batches this pane shows; never null (an empty file at first).
    std::shared_ptr<const TBatchFile> BatchFile;
    // Where the viewer's current column comes from; null shows column 0.
    IAnalysisHost *Host = nullptr;
    // Shared by the panes while the tab refreshes them; null otherwise.
    std::shared_ptr<TAnalysisWorkBatch> Work;

    // Redraws the pane from BatchFile and the current column.
    virtual void RefreshAnalysis();

    // The batch at the viewer's current column, null when the file has no
    // batch there.
    const TBatchItem *ShownBatch() const;
    int ShownColumn() const;
    // True when reading `batch` in place writes nothing in it: its
    // statistics (a cache filled on first read) are up to date, so the
    // shared snapshot stays as every other pane saw it.
    static bool ReadableInPlace(const TBatchItem &batch);
    // Gives `build` the shown batch. With `read` (a renderer's in-place
    // pointer) and a shown batch readable in place, `read` points at it;
    // else `target` (an empty batch) is lent a copy of it: the shared
    // working copy, else one of its own. With the tab's shared work,
    // `bins` (a renderer's shared-bins pointer) points at the bins of that
    // batch meanwhile.
    void WithShownBatch(TBatchItem &target, const std::function<void()> &build, TBinCache **bins = nullptr,
                        const TBatchItem **read = nullptr);
};

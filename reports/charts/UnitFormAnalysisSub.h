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

// One working copy of the shown batch for the chart panes of one refresh:
// each renderer borrows it (its own batch is swapped with it while it builds
// its model), so a large batch is copied once, not once per pane.
class TAnalysisWorkBatch
{
public:
    TAnalysisWorkBatch();
    ~TAnalysisWorkBatch();
    // The copy of batch `column` of the file, made on first use.
    TBatchItem &For(const TBatchFile &file, int column);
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
    // Lends `target` (an empty batch) a copy of the shown batch while
    // `build` runs: the shared working copy, else one of its own. With the
    // shared copy, `bins` (a renderer's shared-bins pointer) points at its
    // bins meanwhile.
    void WithShownBatch(TBatchItem &target, const std::function<void()> &build, TBinCache **bins = nullptr);
};

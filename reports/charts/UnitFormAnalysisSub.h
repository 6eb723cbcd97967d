#pragma once
// One pane of the analysis tab: its own view of the batches on show and one
// operation that redraws it. Panes share the viewer's batches (an immutable
// snapshot) instead of each holding a deep copy, so a large batch costs its
// memory once however many panes show it.
#include <QWidget>

#include <memory>

class IAnalysisHost;
class TBatchFile;
class TBatchItem;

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

    // Redraws the pane from BatchFile and the current column.
    virtual void RefreshAnalysis();

    // The batch at the viewer's current column, null when the file has no
    // batch there.
    const TBatchItem *ShownBatch() const;
    int ShownColumn() const;
};

#pragma once
// The "Analysis" tab of the batch viewer: a tool bar that shows and hides
// the panes analysing the batch on show (the measurements grid, four chart
// panes, the statistics pane and a hidden "Top/Bot" pane), tiled in rows or
// columns. Which panes show, the tiling and the grid's size are remembered
// in settings.
#include <QWidget>

#include <memory>
#include <vector>

class IAnalysisHost;
class IMeasurementLines;
class QAction;
class QFrame;
class QToolBar;
class QToolButton;
class TBatchFile;
class TFormAnalysisBrantel;
class TFormAnalysisHistogram;
class TFormAnalysisLogNormal;
class TFormAnalysisPie;
class TFormAnalysisRunChart;
class TFormAnalysisStatistics;
class TFormAnalysisSub;

class TFormAnalysis : public QWidget
{
    Q_OBJECT
public:
    explicit TFormAnalysis(QWidget *parent = nullptr);
    ~TFormAnalysis() override;

    std::shared_ptr<const TBatchFile> BatchFile;
    bool Loading = false;

    QWidget *PanelOptions;
    QToolBar *ToolBarAnalysis;
    QToolBar *ToolBarView;
    QWidget *PanelClient;  // below the tool bars: grid, splitters, statistics, charts
    QWidget *PanelAnalysis; // holds the chart panes
    QWidget *SplitterMeasurementsLeft;
    QWidget *SplitterMeasurementsBottom;
    QFrame *BevelSplitterLeft;
    QFrame *BevelSplitterBottom;

    QAction *ActionMeasurements;
    QAction *ActionHistogram;
    QAction *ActionRunChart;
    QAction *ActionNormalProbability;
    QAction *ActionStatistics;
    QAction *ActionPie;
    QAction *ActionTopBot;
    QAction *ActionTileVertical;
    QAction *ActionTileHorizontal;

    TFormAnalysisHistogram *FormHistogram;
    TFormAnalysisRunChart *FormRunChart;
    TFormAnalysisLogNormal *FormLogNormal;
    TFormAnalysisPie *FormPie;
    TFormAnalysisBrantel *FormBrantel;
    TFormAnalysisStatistics *FormStatistics;
    QWidget *Measurements = nullptr; // the measurements grid, once given

    // The viewer (current column) and its measurements grid.
    void SetHost(IAnalysisHost *host);
    void SetMeasurements(QWidget *grid, IMeasurementLines *lines);

    // The viewer's batches changed (or its current column).
    void SetBatchFile(std::shared_ptr<const TBatchFile> file);
    void TilePanes();
    // The run chart paints again (its markers follow the grid's line).
    void RedrawRunChart();
    void SaveSelectedCharts();
    // The tool button of an action.
    QToolButton *ButtonOf(QAction *action) const;
    // The pane of a chart or statistics action; null for the others.
    TFormAnalysisSub *PaneOf(QAction *action) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *AddPaneAction(const char *name, int tag, int icon, const struct TResStringRec &caption);
    void PaneActionExecute(QAction *action);
    void MeasurementsExecute();
    void TileExecute();
    void SplitterMoved(int delta);
    void LayoutClient();
    int GridWidth() const;
    int GridHeight() const;
    // Ctrl held as a chart button goes down: the other charts go first.
    void ChartButtonCtrlDown(QAction *action);
    std::vector<QAction *> BarActions() const;
    // The pane buttons show their captions while the tab has room for them,
    // else their images alone, so that none goes to the bar's overflow menu.
    void FitBarCaptions();

    IAnalysisHost *FHost = nullptr;
    int FCaptionedBarWidth = 0; // the bar's width with captions
};

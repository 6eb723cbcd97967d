#pragma once
// The batch viewer: the preview the file pane docks when batch files are
// selected. It builds one batch file from the selection, applies the
// analysis mode the user chose (combined, averaged, SSPC double average),
// and shows it through four tabs: "Header", "Image", "Analysis" (with the
// measurements grid) and "Reports". Beside the tabs stand the gauge linked
// to the file with its latest live reading, the batch navigation of a
// multi-batch file, and for one ".tse" file the climate-logging gauge.
//
// Edits made in the tabs come back through SaveBatchFile, which writes them
// through the batch saver together with whatever reached the file since it
// was shown (live readings, a logger, another program): changes of both
// sides are kept, and where both changed the same value the user is asked.
// The pane's host gives the saver and the browsing layout; BatchFileSaved
// tells the pane what was written.
#include "app/viewer/UnitPreviewForm.h"
#include "core/batch/UnitBatchTypes.h"
#include "reports/charts/UnitAnalysisHost.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QToolButton;
class QStackedWidget;
class IGaugePanelLink;
class TBatchFile;
class TFileItem;
class TFormAnalysis;
class TFormViewBatchImage;
class TFormViewHeader;
class TFormViewMeasurements;
class TNotebookDB;
class TThreadBatchSave;
class TVostCoolBar;
class TVostTab2003;
class TVostXpButton;
class TchdXPPanel;
class TElidedLabel;
class TVostCoolBand;

// The logging interval of a climate gauge, as the interval dialog edits it.
struct TLoggingChoice
{
    int Interval = 1;
    int IntervalType = 0;
    bool LimitReadings = false;
    int LimitReadingCount = 1;
};

// The dialogs of other windows the viewer opens; each returns True on OK.
struct TViewerDialogs
{
    // Picks the gauge sending readings into the shown file (-1: none).
    std::function<bool(QWidget *parent, int &selectedGaugeID, int requiredFlags)> SelectGauge;
    std::function<bool(QWidget *parent, TLoggingChoice &choice)> SetInterval;
    // Reorders the batches of a copy of the file.
    std::function<bool(QWidget *parent, TBatchFile &file)> ReorderColumns;
    // Opens the "Advanced" drop-down below the button.
    std::function<void(QWidget *button)> ShowAdvanced;
};

class TFormViewBatch : public TPreviewForm, public IAnalysisHost
{
    Q_OBJECT
public:
    explicit TFormViewBatch(QWidget *parent = nullptr);
    ~TFormViewBatch() override;

    TViewerDialogs Dialogs;

    // The file shown; its Combined flag makes every tab read-only.
    std::shared_ptr<const TBatchFile> BatchFile;
    int LinkedGaugeID = -1;
    std::uint32_t LastReadingCounter = 0;
    int OptionPage = 2; // 0 "Reading", 1 "Multi-Batch", 2 "Null"
    bool ShowClimatePanel = false;
    int CurrentColumn() const override { return FCurrentColumn; }

    // The file pane's selection: copies of the read batch file entries, and
    // those that could not be read (which show as an error). `climate` when
    // exactly one ".tse" file is selected.
    void SetBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, bool climate,
                       const QStringList &unreadable = {});
    int FileCount() const { return FFileCount; }
    void RefreshAll();
    void SetCurrentColumn(int index);
    // An edited copy from a tab: written to the file (Algorithms of saving).
    void SaveBatchFile(QObject *sender, std::shared_ptr<const TBatchFile> edited);
    // The views are to copy again at the next refresh (analysis mode or
    // preferences changed behind their backs).
    void InvalidateViews();
    // The error the viewer shows instead of the tabs; empty when none.
    QString ErrorText() const;
    // The form docked in the tab dock (null for none).
    QWidget *DockedTab() const;
    void ShowTab(bool loadReports);

    // Components.
    QWidget *PanelViewBatchControl;
    TVostCoolBar *CoolBarMain;
    QWidget *ToolBarViewReport;
    QToolButton *ToolButtonToggleView;
    TVostTab2003 *VostTabPreview;
    TchdXPPanel *PanelGaugeRowan;
    TVostXpButton *SpeedButtonChangeGaugeRowan;
    QLabel *LabelGaugeNameRowan;
    TVostXpButton *SpeedButtonConnectRowan;
    TVostXpButton *SpeedButtonDisconnectRowan;
    TVostXpButton *SpeedButtonStartLogging;
    TVostXpButton *SpeedButtonStopLogging;
    TchdXPPanel *PanelReading;
    TVostXpButton *SpeedButtonAdvanced;
    TNotebookDB *NotebookBatchOption;
    TVostXpButton *SpeedButtonChangeGauge;
    QLabel *LabelReadingValue;
    QLabel *LabelReadingUnits;
    TElidedLabel *LabelGaugeName;
    TVostXpButton *SpeedButtonConnect;
    TVostXpButton *SpeedButtonDisconnect;
    TVostXpButton *SpeedButtonBatchBack;
    TVostXpButton *SpeedButtonBatchForward;
    TVostXpButton *SpeedButtonReOrder;
    QLabel *LabelColumnNumber;
    TElidedLabel *LabelBatchName;
    TElidedLabel *LabelBatchDescription;
    QLineEdit *EditRenameHeader;
    TchdXPPanel *PanelMode;
    QLabel *LabelMode;
    QLabel *LabelModeDisable;
    QLabel *PanelPreviewDock;
    QLabel *LabelError;
    QTimer *TimerUpdateWindows;
    QAction *ActionConnect;
    QAction *ActionDisconnect;
    QAction *ActionStartLogging;
    QAction *ActionStopLogging;

    // The tabs.
    TFormViewHeader *FormViewHeader;
    TFormViewBatchImage *FormViewBatchImage;
    TFormAnalysis *FormAnalysis;
    TFormViewMeasurements *FormViewMeasurements;
    QWidget *FormViewReport;      // the "Reports" tab
    QListWidget *ListReports;     // what it lists until the report list docks there
    // The report list of the report windows, once they exist: it takes the
    // shown batches, and loads its report choices when asked.
    std::function<void(std::shared_ptr<const TBatchFile>)> OnReportBatchFile;
    std::function<void()> OnLoadReportChoices;
    // Docks `form` as the tab (not owned); null gives the tab back to the
    // plain list before the form goes.
    void SetReportsTab(QWidget *form);

    // Handlers, as the controls call them.
    void VostTabPreviewChange();
    void SpeedButtonToggleViewClick();
    void LabelReadingValueClick(int tag);
    void ActionConnectExecute();
    void ActionDisconnectExecute();
    void ActionStartLoggingExecute();
    void ActionStopLoggingExecute();
    void UpdateActions();
    void TimerUpdateWindowsTimer();
    void SpeedButtonBatchBackClick();
    void SpeedButtonBatchForwardClick();
    void LabelBatchDescriptionClick();
    void EditRenameHeaderCommit();
    void EditRenameHeaderCancel();
    void SpeedButtonReOrderClick();
    void ShowReading(int gaugeID, TReadingTypeSet readingType, double value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void PreviewHidden() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The reading panel yields room, down to what its content needs, so
    // that the tab strip always shows at least one whole tab.
    void FitReadingPanel();
    TVostCoolBand *FTabBand = nullptr;

    void LoadBatchFile(std::vector<std::unique_ptr<TFileItem>> files);
    void RefreshViews();
    void UpdateGaugePanel();
    void UpdateColumnPanel();
    void DockTabForm(QWidget *form);
    void ShowError(const QString &text);
    IGaugePanelLink *LinkedGaugePanel() const;
    QString RelativePath() const;
    // Writes an edited file; False when nothing was written.
    bool WriteEdit(std::shared_ptr<TBatchFile> mine);
    TThreadBatchSave &Saver();
    void Adopt(std::shared_ptr<const TBatchFile> saved);

    int FCurrentColumn = 0;
    int FFileCount = 0;
    QString FError;
    QWidget *FDocked = nullptr;
    bool FInTimer = false;
    bool FStale = false;
    std::unique_ptr<TThreadBatchSave> FOwnSaver;
};

#pragma once
// The report preview: the "Reports" tab of the batch viewer. It turns the
// viewer's batches into one report made of the chosen standard reports (one
// tool button each, at most one down) and the user's reports (a checked
// combo), lists the output pages with thumbnails, shows the chosen page
// read-only, and prints, exports (PDF, RTF), copies and mails the result.
//
// How the batch viewer uses it (one preview, made once, docked into the tab):
//
//   auto *preview = new TFormViewReport(tabPage);     // any parent
//   preview->SetBatchFile(viewer.BatchFile);          // copies the batches
//   preview->LoadReportChoices();                     // when the tab is chosen,
//                                                     // and when the batches change on show
//
// The report is laid out a few pages at a time from the event loop: the
// first page shows at once, the page list grows as the layout goes on
// (LayingOut() is true meanwhile). Dialogs, folders and the standard reports
// come through ReportHost() (reports/UnitReportHost.h).
#include "platform/UnitResString.h"
#include "reports/pages/UnitReport.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QListView;
class QPrinter;
class QTimer;
class QToolBar;
class QToolButton;
class TFlowLayout;
class TAEGCheckedCombo;
class TBatchFile;
class TBatchList;
class TMAPIMail;
class TPageDesigner;
class TPageEditor;
class TReportExpansion;
class TReportPagesModel;

inline constexpr TResStringRec SViewReportPrint{14200, "SViewReportPrint", "Print"};
inline constexpr TResStringRec SViewReportPdf{14201, "SViewReportPdf", "PDF"};
inline constexpr TResStringRec SViewReportRtf{14202, "SViewReportRtf", "RTF"};
inline constexpr TResStringRec SViewReportMail{14203, "SViewReportMail", "Mail"};
inline constexpr TResStringRec SViewReportCopy{14204, "SViewReportCopy", "Copy"};
inline constexpr TResStringRec SViewReportMyReports{14205, "SViewReportMyReports", "My Reports:"};
inline constexpr TResStringRec SViewReportPage{14206, "SViewReportPage", "Page"};
inline constexpr TResStringRec SSavePdfTitle{14207, "SSavePdfTitle", "Save PDF Report As"};
inline constexpr TResStringRec SSavePdfFilter{14208, "SSavePdfFilter", "PDF Files (*.pdf);;All Files (*)"};
inline constexpr TResStringRec SSaveRtfTitle{14209, "SSaveRtfTitle", "Save RTF Report As"};
inline constexpr TResStringRec SSaveRtfFilter{14210, "SSaveRtfFilter", "RTF Files (*.rtf);;All Files (*)"};
inline constexpr TResStringRec SReplaceExistingFile{14211, "SReplaceExistingFile",
                                                    "Would you like to replace the existing file?"};
inline constexpr TResStringRec STooManyMailPages{14212, "STooManyMailPages",
                                                 "Unable to create email with page attachments, too many pages."};
inline constexpr TResStringRec SMailBody{14213, "SMailBody",
                                         "Please find attached a report on the following batches:"};
inline constexpr TResStringRec SOutputProgress{14214, "SOutputProgress", "Writing page %1 of %2..."};
inline constexpr TResStringRec SMailNoFolder{14215, "SMailNoFolder",
                                             "No private folder for the mail's attachments could be made."};
inline constexpr TResStringRec SViewReportCategory{14216, "SViewReportCategory", "Report"};

// Pages attached one picture each at most.
inline constexpr int MaxMailPicturePages = 30;

class TFormViewReport : public QWidget
{
    Q_OBJECT
public:
    explicit TFormViewReport(QWidget *parent = nullptr);
    ~TFormViewReport() override;

    // ---- Entry point ----
    // The preview's own copy of the batches (the viewer copies its file in).
    TBatchFile &BatchFile() const { return *FBatchFile; }
    void SetBatchFile(const TBatchFile &file);
    // Tells that BatchFile() was changed in place.
    void BatchesChanged();
    // The report buttons and the combo afresh from the standard and the
    // user's reports and the settings, then the report is built.
    void LoadReportChoices();
    // Builds the template from the chosen reports and starts its layout.
    void BuildReport();

    // ---- State ----
    TReport &TemplateReport() const { return *FTemplateReport; }
    TReport &OutputReport() const { return *FOutputReport; }
    // The output page on show, -1 none.
    int SelectedPage() const { return FSelectedPage; }
    bool LayingOut() const { return FExpansion != nullptr; }
    // Runs the rest of the layout now.
    void FinishLayout();
    // The preview's page (a copy of the selected output page).
    TPageEditor &PreviewEditor() const { return *PageEditorMain; }
    bool MailAvailable() const { return FMailAvailable; }
    void SetMailAvailable(bool value) { FMailAvailable = value; }
    // The mails whose hand-over has not ended yet.
    int MailsPending() const { return static_cast<int>(FMails.size()); }
    // Thumbnails drawn so far (drawn one per turn of the event loop).
    bool ThumbnailDrawn(int page) const;

    void SelectPage(int index);
    void ShowCurrentPage();
    void ApplyZoom();

    // ---- Actions ----
    QAction *ActionPrint;
    QAction *ActionGeneratePDF;
    QAction *ActionGenerateRTF;
    QAction *ActionEmail;
    QAction *ActionCopy;
    void ActionPrintExecute();
    void ActionGeneratePDFExecute();
    void ActionGenerateRTFExecute();
    void ActionEmailExecute();
    void ActionCopyExecute();
    void UpdateActions();
    // The printer the Print action uses (the program's current printer
    // unless a caller set another).
    std::function<QPrinter &()> Printer;

    // ---- Controls ----
    // The bar above the pages: the standard report buttons, then My Reports,
    // the zoom and the outputs, wrapping onto more rows when narrow.
    QWidget *ToolBarViewReport;
    TAEGCheckedCombo *CheckedComboReports;
    QComboBox *ComboBoxZoom;
    QListView *ListViewPages;
    TPageDesigner *PageDesignerMain;
    TPageEditor *PageEditorMain;
    // The standard report buttons, in list order.
    const std::vector<QAction *> &ReportButtons() const { return FReportButtons; }
    void ReportButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void AppendTemplatePages(TReport &report);
    void ContinueLayout();
    void LayoutProgressed();
    // The page list has a row for every page laid out so far.
    void SyncRows();
    bool TryShowCurrentPage();
    void ShowPage(int index);
    void ComboBoxZoomChange(int index);
    void CheckedComboReportsChange();
    void DrawNextThumbnail();
    QPixmap Thumbnail(int page);
    bool OutputAllowed() const;
    // Runs an output with the hourglass and a progress window with Cancel.
    bool RunOutput(const QString &what, const std::function<void()> &output);
    void ShowError(const QString &text);
    void MailDone(TMAPIMail &mail);

    std::unique_ptr<TBatchFile> FBatchFile;
    std::unique_ptr<TReport> FTemplateReport;
    std::unique_ptr<TReport> FOutputReport;
    std::vector<std::unique_ptr<TBatchList>> FSingleBatchLists;
    int FBatchGeneration = 0;
    int FSingleBatchGeneration = -1;
    std::vector<std::unique_ptr<TReport>> FDiscarded;
    std::vector<std::unique_ptr<TBatchList>> FDiscardedLists;
    bool FPrinterInstalled = false;
    std::unique_ptr<TReportExpansion> FExpansion;
    std::vector<std::unique_ptr<TMAPIMail>> FMails;
    std::vector<QAction *> FReportButtons;
    std::vector<QToolButton *> FReportToolButtons;
    TFlowLayout *FBarLayout;
    QActionGroup *FReportGroup;
    TReportPagesModel *FPagesModel;
    QTimer *FLayoutTimer;
    QTimer *FThumbnailTimer;
    int FSelectedPage = -1;
    int FLastInnerPage = -1;
    QString FLastFileName;
    bool FPageDecided = true;
    int FPreviousSelected = -1;
    bool FMailAvailable = false;
    bool FOutputBusy = false;
    bool FRebuildPending = false;
    bool FSelecting = false;
    friend class TReportPagesModel;
};

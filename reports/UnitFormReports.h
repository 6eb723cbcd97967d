#pragma once
// The report manager: the "Reports" pane of the main window. It keeps the
// report templates as files: the user's own ("My Reports", the Custom
// folder) and the standard ones (the Bar folder). For the report chosen in
// either list it shows the pages with thumbnails drawn from the report
// sample batch, and offers page commands (new opening, inner or closing
// page, delete, edit in the page design window, copy, paste, move up and
// down, drag to reorder) and report commands (new, delete, rename in place,
// copy and paste as files, move between the lists). Every change is written
// to the report file at once.
//
// Folders, the standard report list, the sample batch and every question
// come through ReportHost(); the application's host hands out this pane's
// MyReports as the user's reports.
#include "core/files/UnitFileList.h"
#include "platform/UnitResString.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class TBatchList;
class TFormPageDesign;
class TReport;

inline constexpr TResStringRec SReportsMyReports{14400, "SReportsMyReports", "My Reports"};
inline constexpr TResStringRec SReportsStandardReports{14401, "SReportsStandardReports", "Standard Reports"};
inline constexpr TResStringRec SReportsNewPage{14402, "SReportsNewPage", "New Page"};
inline constexpr TResStringRec SReportsOpeningPage{14403, "SReportsOpeningPage", "Opening Page"};
inline constexpr TResStringRec SReportsInnerPage{14404, "SReportsInnerPage", "Inner Page"};
inline constexpr TResStringRec SReportsClosingPage{14405, "SReportsClosingPage", "Closing Page"};
inline constexpr TResStringRec SReportsDelete{14406, "SReportsDelete", "Delete"};
inline constexpr TResStringRec SReportsEdit{14407, "SReportsEdit", "Edit"};
inline constexpr TResStringRec SReportsCopy{14408, "SReportsCopy", "Copy"};
inline constexpr TResStringRec SReportsPaste{14409, "SReportsPaste", "Paste"};
inline constexpr TResStringRec SReportsMoveUp{14410, "SReportsMoveUp", "Move Up"};
inline constexpr TResStringRec SReportsMoveDown{14411, "SReportsMoveDown", "Move Down"};
inline constexpr TResStringRec SReportsNewReport{14412, "SReportsNewReport", "New Report"};
inline constexpr TResStringRec SReportsRename{14413, "SReportsRename", "Rename"};
inline constexpr TResStringRec SReportsNumber{14414, "SReportsNumber", "Number"};
inline constexpr TResStringRec SReportsPageType{14415, "SReportsPageType", "Page Type"};
inline constexpr TResStringRec SReportsNewName{14416, "SReportsNewName", "New"};
inline constexpr TResStringRec SReportsTitleMine{14417, "SReportsTitleMine", "My Reports > %1 %2"};
inline constexpr TResStringRec SReportsTitleStandard{14418, "SReportsTitleStandard", "Standard Reports > %1 %2"};
inline constexpr TResStringRec SReportsReadOnly{14419, "SReportsReadOnly", "(Read Only - Click copy button to edit)"};
inline constexpr TResStringRec SReportsConfirmDeletePage{14420, "SReportsConfirmDeletePage",
                                                         "Are you sure you want to delete this report page?"};
inline constexpr TResStringRec SReportsConfirmDelete{14421, "SReportsConfirmDelete", "Are you sure you want to delete '%1'?"};
inline constexpr TResStringRec SReportsNameTaken{
    14422, "SReportsNameTaken", "A report with the name you specified already exists. Specify a different name."};
inline constexpr TResStringRec SReportsNotSaved{14423, "SReportsNotSaved", "The report was not saved: %1"};
inline constexpr TResStringRec SReportsToStandard{14424, "SReportsToStandard", "Move to Standard Reports"};
inline constexpr TResStringRec SReportsToMine{14425, "SReportsToMine", "Move to My Reports"};

// The user's report files of a folder, brought up to date: entries whose
// file went are dropped, new files appended, the list sorted by name, and
// what is not loaded or changed on disk loaded (failures stay unloaded).
void RefreshMyReports(TFileList &list, const QString &folder);

class TFormReports : public QWidget
{
    Q_OBJECT
public:
    explicit TFormReports(QWidget *parent = nullptr);
    ~TFormReports() override;

    TFileList MyReports;
    // 0 none, 1 My Reports active, 2 Standard Reports active.
    int ListMode = 0;

    // The report of the active list's selected row, or null.
    TFileItem *SelectedReport() const;
    TReport *SelectedTemplate() const;
    int SelectedPageRow() const;
    void RefreshMyReports();
    void RefreshLists();
    void ShowSelectedReport();
    // Selects the report of that path in whichever list holds it.
    void SelectReportByPath(const QString &path);
    void SelectPageRow(int row);
    void UpdateActions();

    // ---- Page commands ----
    void NewPage(int pageType);
    void DeletePage();
    void EditPage();
    void CopyPage();
    void PastePage();
    void MovePage(int delta);
    // A page row dropped on another row of the same page type.
    void DropPage(int from, int to);

    // ---- Report commands ----
    void NewReport();
    void DeleteReport();
    void RenameReport();
    // A caption edited to `text` (false, with the message shown, when the
    // file could not be renamed).
    bool RenameReportTo(int list, int row, const QString &text);
    void CopyReport();
    void PasteReport();
    void MoveToOtherList();

    // ---- Parts ----
    QListWidget *ListViewReports;
    QListWidget *ListViewReportsTab;
    QLabel *LabelSelectedReport;
    QToolBar *ToolBarPage;
    QTreeWidget *ListViewPages;
    QSplitter *SplitterTopMain;
    // The page design window Edit shows: the program's, made once at
    // start-up (not owned), else one of the form's own made when first needed.
    TFormPageDesign *FormPageDesign() const { return FPageDesign; }
    void SetPageDesign(TFormPageDesign *design);

    QAction *ActionNewPage;
    QAction *ActionOpeningPage;
    QAction *ActionInnerPage;
    QAction *ActionClosingPage;
    QAction *ActionDeletePage;
    QAction *ActionEditPage;
    QAction *ActionCopy;
    QAction *ActionPaste;
    QAction *ActionMoveUp;
    QAction *ActionMoveDown;
    QAction *ActionNewReport;
    QAction *ActionDeleteReport;
    QAction *ActionRenameReport;
    QAction *ActionCopyReport;
    QAction *ActionPasteReport;
    QAction *ActionMoveToTabReports;
    QAction *ActionMoveToMyReports;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListWidget *ActiveList() const;
    TFileList &ListOf(int mode) const;
    QString FolderOf(int mode) const;
    bool SaveSelected();
    void ShowError(const QString &text);
    void ListEntered(int mode);
    void ReportRowsDropped(int fromMode);
    void HandleRename();

    std::vector<std::unique_ptr<TBatchList>> FSampleBatchLists;
    TFormPageDesign *FPageDesign = nullptr;
    std::unique_ptr<TFormPageDesign> FOwnPageDesign;
    QString FPendingRenamePath;
    int FPendingRenameMode = 0;
    bool FFilling = false;
};

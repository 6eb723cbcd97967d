#pragma once
// The page design window: one page of a report template is designed here.
// Items come from the tool bar on the left, are placed, moved and sized with
// the mouse, listed (and reordered) on the right above the property editor,
// and the page goes back into the report file with Save.
//
// The window works on copies: ReportFile is its own copy of the report's
// file item, the page on show a copy of the report page PageIndex. Nothing
// reaches the file before Save; a failed save is shown and the page stays
// modified, and closing a modified page asks first.
//
//   design.ReportFile->Assign(selectedReportItem);
//   design.PageIndex = row;
//   ReportHost().ShowModal(design);    // then design.PageIndex names the page's place
#include "platform/UnitResString.h"

#include <QDialog>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QToolBar;
class TBatchList;
class TFileItem;
class TFormPageItemList;
class TFormPropertyEditor;
class TPageDesigner;
class TPageEditor;
class TPageRuler;
class TReport;

inline constexpr TResStringRec SPageDesignCaption{14300, "SPageDesignCaption", "Page Design"};
inline constexpr TResStringRec SPageDesignReportMenu{14301, "SPageDesignReportMenu", "Report"};
inline constexpr TResStringRec SPageDesignSave{14302, "SPageDesignSave", "Save"};
inline constexpr TResStringRec SPageDesignSaveAndExit{14303, "SPageDesignSaveAndExit", "Save and Exit"};
inline constexpr TResStringRec SPageDesignAbandonAndExit{14304, "SPageDesignAbandonAndExit", "Abandon and Exit"};
inline constexpr TResStringRec SPageDesignSelect{14305, "SPageDesignSelect", "Select"};
inline constexpr TResStringRec SPageDesignShape{14306, "SPageDesignShape", "Shape"};
inline constexpr TResStringRec SPageDesignMemo{14307, "SPageDesignMemo", "Memo"};
inline constexpr TResStringRec SPageDesignGraphic{14308, "SPageDesignGraphic", "Graphic"};
inline constexpr TResStringRec SPageDesignReadings{14309, "SPageDesignReadings", "Readings"};
inline constexpr TResStringRec SPageDesignHistogram{14310, "SPageDesignHistogram", "Histogram"};
inline constexpr TResStringRec SPageDesignIndividuals{14311, "SPageDesignIndividuals", "Individuals"};
inline constexpr TResStringRec SPageDesignLognormal{14312, "SPageDesignLognormal", "Lognormal"};
inline constexpr TResStringRec SPageDesignPie{14313, "SPageDesignPie", "Pie"};
inline constexpr TResStringRec SPageDesignCut{14314, "SPageDesignCut", "Cut"};
inline constexpr TResStringRec SPageDesignCopy{14315, "SPageDesignCopy", "Copy"};
inline constexpr TResStringRec SPageDesignDelete{14316, "SPageDesignDelete", "Delete"};
inline constexpr TResStringRec SPageDesignPaste{14317, "SPageDesignPaste", "Paste"};
inline constexpr TResStringRec SPageDesignBringToFront{14318, "SPageDesignBringToFront", "Bring to Front"};
inline constexpr TResStringRec SPageDesignSendToBack{14319, "SPageDesignSendToBack", "Send to Back"};
inline constexpr TResStringRec SPageDesignGrid{14320, "SPageDesignGrid", "Grid"};
inline constexpr TResStringRec SPageDesignSnap{14321, "SPageDesignSnap", "Snap"};
inline constexpr TResStringRec SPageDesignValues{14322, "SPageDesignValues", "Values"};
inline constexpr TResStringRec SPageDesignNew{14323, "SPageDesignNew", "New"};
inline constexpr TResStringRec SConfirmSaveDesign{14324, "SConfirmSaveDesign",
                                                  "Are you sure you wish to save the changes to the page design?"};
inline constexpr TResStringRec SConfirmAbandonDesign{14325, "SConfirmAbandonDesign",
                                                     "Are you sure you wish to abandon the changes to the page design?"};
inline constexpr TResStringRec SConfirmDeleteItem{14326, "SConfirmDeleteItem", "Are you sure you want to delete '%1'?"};
inline constexpr TResStringRec SConfirmDeletePageItems{14327, "SConfirmDeletePageItems",
                                                   "Are you sure you want to delete these %1 page items?"};
inline constexpr TResStringRec SSaveChangesToPage{14328, "SSaveChangesToPage", "Save changes to this page?"};
inline constexpr TResStringRec SPageNotSaved{14329, "SPageNotSaved", "The page was not saved: %1"};

// The window's own result for "Abandon and Exit".
inline constexpr int PageDesignAbandoned = 3;

class TFormPageDesign : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPageDesign(QWidget *parent = nullptr);
    ~TFormPageDesign() override;

    std::unique_ptr<TFileItem> ReportFile;
    int PageIndex = 0;

    // Puts the page into the report (a page whose type changed moves to the
    // end of its type's pages) and writes the report file. False, with the
    // reason shown, when the file could not be written: the page then stays
    // modified.
    bool SavePage();
    // The page on show was changed since it was shown or saved.
    bool PageModified() const;
    void UpdateActions();
    void ZoomChanged(int index);

    // ---- Parts ----
    QMenuBar *ActionMainMenuBarMain;
    QComboBox *ComboBoxZoom;
    QToolBar *ToolBarMain;
    QToolBar *ToolBarPage;
    TPageRuler *PageRulerTop;
    TPageRuler *PageRulerLeft;
    TPageDesigner *PageDesignerMain;
    TPageEditor *PageEditorMain;
    TFormPageItemList *FormPageItemList;
    TFormPropertyEditor *FormPropertyEditor;
    QMenu *PopupMenuPageDesign;
    QLabel *StatusPanels[3];

    // ---- Actions ----
    QAction *ActionSelect;
    QAction *ActionAddShape;
    QAction *ActionAddMemo;
    QAction *ActionAddGraphic;
    QAction *ActionAddReadings;
    QAction *ActionAddHistogram;
    QAction *ActionAddRun;
    QAction *ActionNormalProbability;
    QAction *ActionPie;
    QAction *ActionSave;
    QAction *ActionSaveAndExit;
    QAction *ActionAbandonAndExit;
    QAction *ActionCut;
    QAction *ActionCopy;
    QAction *ActionDelete;
    QAction *ActionPaste;
    QAction *ActionBringToFront;
    QAction *ActionSendToBack;
    QAction *ActionGrid;
    QAction *ActionSnap;
    QAction *ActionCalc;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *MakeAction(const TResStringRec &caption, const char *name);
    void PrepareShow();
    TReport *Report() const;
    void SelectionChanged();
    void ItemAdded();
    void ItemListChanged();
    void PropertyEdited();
    void FillSampleBatches();
    void ShowListOfSelection(bool noneShowsPage);
    void SaveAndExit();
    void AbandonAndExit();
    void DeleteSelection();
    void MoveSelection(bool toFront);

    QActionGroup *FToolGroup;
    QActionGroup *FZoomGroup;
    std::unique_ptr<TBatchList> FSampleBatches;
};

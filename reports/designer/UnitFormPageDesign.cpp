/*
 * Builds the design window, fills it each time it is shown and carries edits back to the report
 * file. The edited page lives inside PageEditorMain; the item list and the property editor only
 * point into it, so callbacks from each part run a method here that refreshes the others and then
 * calls UpdateActions. ReportFile and PageIndex must be set before the window is shown, because
 * PrepareShow copies the page at that moment. The property editor holds a pointer to a property
 * list owned by the page or an item, so it is switched to another list before items go away.
 * SavePage is the way back: it copies the page into the report and writes the file.
 */
#include "reports/designer/UnitFormPageDesign.h"

#include "reports/pages/UnitEditorTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitConversion.h"
#include "core/files/UnitFileItem.h"
#include "core/text/UnitPerformance.h"
#include "core/settings/UnitSettings.h"
#include "reports/UnitLogReports.h"
#include "reports/UnitReportHost.h"
#include "reports/designer/UnitFormPageItemList.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitPageRuler.h"
#include "reports/designer/UnitZoomList.h"
#include "reports/pages/UnitPropertyNames.h"
#include "reports/pages/UnitReport.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <vector>

namespace FormPageDesignImpl {

// One row for each tool that places an item; the constructor turns every row into a checkable
// action.
struct TAddTool
{
    // Points to the caption record rather than holding its text, so the string is looked up when
    // the action is made.
    const TResStringRec *Caption;
    // Becomes the object name of the action.
    const char *Name;
    // The class name handed to BeginPlacement, which tells the page editor what kind of item to
    // create.
    const char *ItemClass;
};

// The order must match the adds array in the constructor, which pairs with this table by index:
// row 3 here makes the action stored in ActionAddReadings. A row added, removed or moved here
// needs the same change there.
const TAddTool AddTools[] = {
    {&SPageDesignShape, "ActionAddShape", "TPageItemShape"},
    {&SPageDesignMemo, "ActionAddMemo", "TPageItemMemo"},
    {&SPageDesignGraphic, "ActionAddGraphic", "TPageItemGraphic"},
    {&SPageDesignReadings, "ActionAddReadings", "TPageItemChartOverview"},
    {&SPageDesignHistogram, "ActionAddHistogram", "TPageItemChartHistogram"},
    {&SPageDesignIndividuals, "ActionAddRun", "TPageItemChartRun"},
    {&SPageDesignLognormal, "ActionNormalProbability", "TPageItemChartLogNormal"},
    {&SPageDesignPie, "ActionPie", "TPageItemChartPie"},
};

// The result of GetSetting is dereferenced at once, so the name must be that of an existing
// setting.
TSettingsItem &Setting(const char *name)
{
    return *Settings().GetSetting(QLatin1String(name));
}

} // namespace FormPageDesignImpl

// ReportFile starts as an empty file item so that a caller can assign to it before showing the
// window. Only the parts and their connections are made here; everything that depends on the page
// waits for PrepareShow.
TFormPageDesign::TFormPageDesign(QWidget *parent) : QDialog(parent), ReportFile(std::make_unique<TFileItem>())
{
    using namespace FormPageDesignImpl;
    setObjectName(QStringLiteral("FormPageDesign"));
    setWindowTitle(LoadResStringCached(SPageDesignCaption));
    setSizeGripEnabled(true);
    resize(1100, 780);

    // ---- Actions ----
    FToolGroup = new QActionGroup(this);
    // Exclusive, so checking one tool unchecks the one before it, and exactly one shows what the
    // next click on the page will do.
    FToolGroup->setExclusive(true);
    ActionSelect = MakeAction(SPageDesignSelect, "ActionSelect");
    ActionSelect->setCheckable(true);
    FToolGroup->addAction(ActionSelect);
    // Choosing Select also drops a placement that was begun but not finished, so the button and
    // the editor's state agree.
    connect(ActionSelect, &QAction::triggered, this, [this] {
        ActionSelect->setChecked(true);
        PageEditorMain->CancelPlacement();
    });
    // Addresses of the member pointers, in the order of AddTools. The loop below fills the members
    // through them, and the tool bar and the New menu later walk the same array to get the same
    // order.
    QAction **adds[] = {&ActionAddShape, &ActionAddMemo,    &ActionAddGraphic,        &ActionAddReadings,
                        &ActionAddHistogram, &ActionAddRun, &ActionNormalProbability, &ActionPie};
    for (std::size_t i = 0; i < std::size(AddTools); ++i) {
        QAction *a = MakeAction(*AddTools[i].Caption, AddTools[i].Name);
        a->setCheckable(true);
        FToolGroup->addAction(a);
        // A QString of its own, which the lambda copies, so each action keeps its own class name
        // after the loop has moved on.
        const QString itemClass = QLatin1String(AddTools[i].ItemClass);
        connect(a, &QAction::triggered, this, [this, a, itemClass] {
            // Off and on again: the pressed button always shows the pending placement.
            a->setChecked(false);
            a->setChecked(true);
            PageEditorMain->BeginPlacement(itemClass);
        });
        *adds[i] = a;
    }
    ActionSave = MakeAction(SPageDesignSave, "ActionSave");
    connect(ActionSave, &QAction::triggered, this, [this] { SavePage(); });
    ActionSaveAndExit = MakeAction(SPageDesignSaveAndExit, "ActionSaveAndExit");
    connect(ActionSaveAndExit, &QAction::triggered, this, [this] { SaveAndExit(); });
    ActionAbandonAndExit = MakeAction(SPageDesignAbandonAndExit, "ActionAbandonAndExit");
    connect(ActionAbandonAndExit, &QAction::triggered, this, [this] { AbandonAndExit(); });
    ActionCut = MakeAction(SPageDesignCut, "ActionCut");
    ActionCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The property editor may be showing the list of an item about to be cut, so it is moved to
    // the page's own list first. In the other order it would hold a pointer into an item no longer
    // on the page.
    connect(ActionCut, &QAction::triggered, this, [this] {
        FormPropertyEditor->SetPropertyList(&PageEditorMain->Page().Properties());
        PageEditorMain->CutSelection();
    });
    ActionCopy = MakeAction(SPageDesignCopy, "ActionCopy");
    ActionCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(ActionCopy, &QAction::triggered, this, [this] { PageEditorMain->CopySelection(); });
    ActionDelete = MakeAction(SPageDesignDelete, "ActionDelete");
    ActionDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteSelection(); });
    ActionPaste = MakeAction(SPageDesignPaste, "ActionPaste");
    ActionPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(ActionPaste, &QAction::triggered, this, [this] {
        // An exception must not leave a slot and run into the Qt event loop, so a failed paste is
        // logged and shown here. The refresh below runs in both cases.
        try {
            PageEditorMain->Paste();
        } catch (const std::exception &e) {
            qCWarning(lcReports) << "page design: paste failed:" << e.what();
            ReportHost().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, QMessageBox::Critical);
        }
        FormPageItemList->RefreshItems();
        UpdateActions();
    });
    ActionBringToFront = MakeAction(SPageDesignBringToFront, "ActionBringToFront");
    connect(ActionBringToFront, &QAction::triggered, this, [this] { MoveSelection(true); });
    ActionSendToBack = MakeAction(SPageDesignSendToBack, "ActionSendToBack");
    connect(ActionSendToBack, &QAction::triggered, this, [this] { MoveSelection(false); });
    ActionGrid = MakeAction(SPageDesignGrid, "ActionGrid");
    ActionGrid->setCheckable(true);
    // Connected to triggered, not toggled: triggered comes from the user, while setChecked in
    // PrepareShow does not raise it. Loading the setting therefore does not write it back. Snap
    // and Calc below work the same way.
    connect(ActionGrid, &QAction::triggered, this, [this] {
        PageEditorMain->SetGrid(ActionGrid->isChecked());
        Setting("Grid").SetAsBoolean(ActionGrid->isChecked());
    });
    ActionSnap = MakeAction(SPageDesignSnap, "ActionSnap");
    ActionSnap->setCheckable(true);
    connect(ActionSnap, &QAction::triggered, this, [this] {
        PageEditorMain->Page().Snap = ActionSnap->isChecked();
        Setting("Snap").SetAsBoolean(ActionSnap->isChecked());
    });
    ActionCalc = MakeAction(SPageDesignValues, "ActionCalc");
    ActionCalc->setCheckable(true);
    // The button is the inverse of PlaceholderMode: checked means values are drawn, so the mode is
    // off.
    connect(ActionCalc, &QAction::triggered, this, [this] {
        PageEditorMain->Page().PlaceholderMode = !ActionCalc->isChecked();
        Setting("Calc").SetAsBoolean(ActionCalc->isChecked());
        PageEditorMain->update();
    });

    // ---- Layout ----
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ActionMainMenuBarMain = new QMenuBar(this);
    QMenu *report = ActionMainMenuBarMain->addMenu(LoadResStringCached(SPageDesignReportMenu));
    report->addAction(ActionSave);
    report->addAction(ActionSaveAndExit);
    report->addSeparator();
    report->addAction(ActionAbandonAndExit);
    layout->setMenuBar(ActionMainMenuBarMain);

    auto *options = new QWidget(this);
    auto *optionsLayout = new QHBoxLayout(options);
    optionsLayout->setContentsMargins(4, 2, 4, 2);
    optionsLayout->addWidget(new QLabel(LoadResStringCached(SZoomLabel), options));
    ComboBoxZoom = new QComboBox(options);
    ComboBoxZoom->setObjectName(QStringLiteral("ComboBoxZoom"));
    ComboBoxZoom->addItems(ZoomListTexts());
    ComboBoxZoom->setCurrentIndex(0); // the window starts at "Page Width" and keeps no zoom setting
    // The activated signal comes only from a choice by the user. Code that calls setCurrentIndex
    // has to call ZoomChanged itself, as the zoom menu below does.
    connect(ComboBoxZoom, &QComboBox::activated, this, [this](int index) { ZoomChanged(index); });
    optionsLayout->addWidget(ComboBoxZoom);
    ToolBarMain = new QToolBar(options);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarMain->addAction(ActionSave);
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({ActionDelete, ActionCut, ActionCopy, ActionPaste});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({ActionGrid, ActionSnap});
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(ActionCalc);
    optionsLayout->addWidget(ToolBarMain);
    optionsLayout->addStretch(1);
    layout->addWidget(options);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    ToolBarPage = new QToolBar(this);
    ToolBarPage->setObjectName(QStringLiteral("ToolBarPage"));
    ToolBarPage->setOrientation(Qt::Vertical);
    ToolBarPage->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarPage->addAction(ActionSelect);
    // Reads the members through adds, so this must come after the loop that created the actions.
    for (QAction **a : adds)
        ToolBarPage->addAction(*a);
    body->addWidget(ToolBarPage);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *designArea = new QWidget(split);
    designArea->setObjectName(QStringLiteral("PanelDesignArea"));
    auto *grid = new QGridLayout(designArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    PageRulerTop = new TPageRuler(designArea);
    PageRulerTop->setFixedHeight(22);
    PageRulerLeft = new TPageRuler(designArea);
    PageRulerLeft->SetRulerType(TRulerType::rtVertical);
    PageRulerLeft->setFixedWidth(22);
    PageDesignerMain = new TPageDesigner(designArea);
    PageDesignerMain->setObjectName(QStringLiteral("PageDesignerMain"));
    // Made without a parent and handed to the designer just below, unlike the rulers, which are
    // placed in the grid directly.
    PageEditorMain = new TPageEditor;
    PageEditorMain->setObjectName(QStringLiteral("PageEditorMain"));
    PageDesignerMain->SetPageEditor(PageEditorMain);
    PageDesignerMain->SetTopRuler(PageRulerTop);
    PageDesignerMain->SetLeftRuler(PageRulerLeft);
    PageDesignerMain->SetZoomType(TZoomType::ztPageWidth);
    // Fills the cell where the two rulers meet; its 22 by 22 matches the height of the top ruler
    // and the width of the left one.
    auto *corner = new QWidget(designArea);
    corner->setFixedSize(22, 22);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(PageRulerTop, 0, 1);
    grid->addWidget(PageRulerLeft, 1, 0);
    grid->addWidget(PageDesignerMain, 1, 1);

    auto *side = new QSplitter(Qt::Vertical, split);
    side->setObjectName(QStringLiteral("PanelItemAndProperties"));
    FormPageItemList = new TFormPageItemList(side);
    FormPropertyEditor = new TFormPropertyEditor(side);
    FormPropertyEditor->setObjectName(QStringLiteral("FormPropertyEditor"));
    // The property editor has no file dialog call of its own here; it asks through this callback,
    // so the dialog opens over this window.
    FormPropertyEditor->ChoosePictureFile = [this] {
        return ReportHost().OpenFileName(
            this, LoadResString(EditorTexts::SSelectPicture), QString(), LoadResString(EditorTexts::SPictureFilter));
    };
    // Extra height is shared 1 to 3 between the item list and the property editor, while extra
    // width further down goes to the design area alone, whose factor is 1 against 0.
    side->setStretchFactor(0, 1);
    side->setStretchFactor(1, 3);
    side->setSizes({160, 480});
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({760, 340});
    body->addWidget(split, 1);
    layout->addLayout(body, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBarPageDesign"));
    status->setSizeGripEnabled(false);
    // Fixed widths of the three panels. PrepareShow puts the report name in panel 0 and the page
    // number in panel 1.
    const int widths[] = {220, 30, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(StatusPanels[i]);
    }
    StatusPanels[1]->setAlignment(Qt::AlignCenter);
    layout->addWidget(status);

    // ---- Pop-up menu of the page and the item list ----
    PopupMenuPageDesign = new QMenu(this);
    QMenu *zoom = PopupMenuPageDesign->addMenu(LoadResStringCached(SZoomMenu));
    FZoomGroup = new QActionGroup(this);
    const QStringList zooms = ZoomListTexts();
    // The menu is built from the same texts in the same order as the combo box, so an index means
    // the same zoom in both.
    for (int i = 0; i < zooms.size(); ++i) {
        QAction *z = zoom->addAction(zooms.at(i));
        z->setCheckable(true);
        z->setData(i);
        FZoomGroup->addAction(z);
        connect(z, &QAction::triggered, this, [this, i] {
            // The combo box holds the current zoom for the whole window, so the menu sets it first
            // and then applies the zoom.
            ComboBoxZoom->setCurrentIndex(i);
            ZoomChanged(i);
        });
    }
    // The check mark is set only when the menu opens, since the combo box may have changed in the
    // meantime. The range test covers an index of -1, which a combo box gives when nothing is
    // chosen.
    connect(PopupMenuPageDesign, &QMenu::aboutToShow, this, [this] {
        const auto zoomActions = FZoomGroup->actions();
        const int index = ComboBoxZoom->currentIndex();
        if (index >= 0 && index < zoomActions.size())
            zoomActions.at(index)->setChecked(true);
    });
    PopupMenuPageDesign->addSeparator();
    PopupMenuPageDesign->addActions({ActionBringToFront, ActionSendToBack});
    PopupMenuPageDesign->addSeparator();
    PopupMenuPageDesign->addActions({ActionCut, ActionCopy, ActionPaste});
    PopupMenuPageDesign->addSeparator();
    PopupMenuPageDesign->addAction(ActionSelect);
    PopupMenuPageDesign->addSeparator();
    QMenu *add = PopupMenuPageDesign->addMenu(LoadResStringCached(SPageDesignNew));
    for (QAction **a : adds)
        add->addAction(*a);
    // The casts give both pointers one type, which the braced list needs for the loop. Both
    // widgets share one menu, and the position arrives in the coordinates of the clicked widget,
    // hence the mapping from w.
    for (QWidget *w : {static_cast<QWidget *>(PageEditorMain), static_cast<QWidget *>(FormPageItemList)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopupMenuPageDesign->popup(w->mapToGlobal(at)); });
    }
    // The shortcuts work wherever the focus is in the window.
    addActions({ActionCut, ActionCopy, ActionDelete, ActionPaste});

    // ---- Keeping editor, list and property editor in step ----
    PageEditorMain->OnSelectItem = [this] { SelectionChanged(); };
    PageEditorMain->OnAddedItem = [this] { ItemAdded(); };
    FormPageItemList->OnChanged = [this] { ItemListChanged(); };
    FormPropertyEditor->OnPropertyChanged = [this] { PropertyEdited(); };
    // Paste depends on the clipboard, which other programs can change as well, so the actions are
    // updated on each change. With this as the context object the connection ends with the window,
    // though the clipboard lives on.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
    ApplyUIFont(this);
}

TFormPageDesign::~TFormPageDesign()
{
    // The property editor lets go of lists that belong to the page.
    FormPropertyEditor->SetPropertyList(nullptr);
    FormPageItemList->SetPage(nullptr);
}

// The window is the parent and so deletes the action. The caller still has to connect it and,
// where needed, make it checkable.
QAction *TFormPageDesign::MakeAction(const TResStringRec &caption, const char *name)
{
    auto *a = new QAction(LoadResStringCached(caption), this);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Gives null when the file item holds no report or an object of another type, so callers test the
// result before use.
TReport *TFormPageDesign::Report() const
{
    return dynamic_cast<TReport *>(ReportFile->Report.get());
}

bool TFormPageDesign::PageModified() const
{
    return PageEditorMain->Page().IsModified();
}

// ---- Showing ---------------------------------------------------------------

void TFormPageDesign::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Preparing again then would overwrite the user's edits with the page from the
    // report.
    if (!event->spontaneous())
        PrepareShow();
}

// Loads the page and brings every part to a known state. The order matters: old pointers are
// dropped first, the page is copied and set up, the modified mark is cleared, and only then are
// the list and the property editor attached.
void TFormPageDesign::PrepareShow()
{
    using namespace FormPageDesignImpl;
    const QFontMetrics metrics(FormPropertyEditor->font());
    // The splitter is no member, so it is found by the object name given in the constructor. Its
    // minimum width leaves room for the captions, a value twelve letters M wide and two scroll
    // bars.
    if (auto *side = findChild<QSplitter *>(QStringLiteral("PanelItemAndProperties")))
        side->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMMMM")) + PropertyCaptionWidth(metrics) +
                              2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Assign below may replace the items, so the property editor must not still point to one of
    // their lists.
    FormPropertyEditor->SetPropertyList(nullptr);
    TPage &page = PageEditorMain->Page();
    // With no report, or an index outside it, nothing is copied and the editor keeps the page it
    // has.
    if (TReport *report = Report(); report && PageIndex >= 0 && PageIndex < report->Count())
        page.Assign(*report->GetPage(PageIndex));
    // On while the sample batches are filled; the Calc setting decides the final value further
    // down.
    page.PlaceholderMode = true;
    page.BaseFolder = ReportHost().StorageRoot();
    if (!page.BatchList)
        FillSampleBatches();
    // Each of the three as its action sets it, from its setting.
    ActionGrid->setChecked(Setting("Grid").GetAsBoolean());
    PageEditorMain->SetGridSpacing(ReportUnitStep());
    PageEditorMain->SetGrid(ActionGrid->isChecked());
    ActionSnap->setChecked(Setting("Snap").GetAsBoolean());
    page.Snap = ActionSnap->isChecked();
    ActionCalc->setChecked(Setting("Calc").GetAsBoolean());
    page.PlaceholderMode = !ActionCalc->isChecked();
    // Comes after all the setup above, so that none of it counts as a change by the user.
    // Otherwise an untouched page could ask to be saved on closing.
    page.ClearModified();

    FormPageItemList->SetPage(&page);
    StatusPanels[0]->setText(Report() ? Report()->ReportName : QString());
    // PageIndex counts from 0, the panel from 1: index 0 is shown as 1.
    StatusPanels[1]->setText(QString::number(PageIndex + 1));
    FormPropertyEditor->SetPropertyList(&page.Properties());
    // Applies the zoom again because the page just loaded may differ in size from the one before.
    ZoomChanged(ComboBoxZoom->currentIndex());
    ActionSelect->setChecked(true);
    PageEditorMain->CancelPlacement();
    UpdateActions();
}

// Also called with an unchanged index, after loading and after a property edit, to lay the editor
// out afresh. The layout follows the zoom because it depends on it.
void TFormPageDesign::ZoomChanged(int index)
{
    ApplyZoomIndex(*PageDesignerMain, index);
    PageDesignerMain->LayoutEditor();
    PageDesignerMain->InvalidateAll();
}

// To be called after anything that changes the selection, the modified state or the clipboard. The
// save actions follow the modified state, and the edit actions follow the selection.
void TFormPageDesign::UpdateActions()
{
    const bool selected = PageEditorMain->GetSelectedCount() > 0;
    const bool modified = PageModified();
    ActionSave->setEnabled(modified);
    ActionSaveAndExit->setEnabled(modified);
    ActionCut->setEnabled(selected);
    ActionCopy->setEnabled(selected);
    ActionDelete->setEnabled(selected);
    ActionBringToFront->setEnabled(selected);
    ActionSendToBack->setEnabled(selected);
    ActionPaste->setEnabled(PageEditorMain->CanPaste());
}

// ---- Keeping the parts in step -------------------------------------------------

void TFormPageDesign::ShowListOfSelection(bool noneShowsPage)
{
    // With one item selected its own list is shown, and with none the page's list, whatever the
    // flag. The flag counts only for several items: with three selected, true shows the page's
    // list and false leaves the property editor empty.
    TPage &page = PageEditorMain->Page();
    const int count = page.SelectedCount();
    if (count == 1)
        FormPropertyEditor->SetPropertyList(&page.LastSelected()->Properties());
    else if (count == 0 || !noneShowsPage)
        FormPropertyEditor->SetPropertyList(count == 0 ? &page.Properties() : nullptr);
    else
        FormPropertyEditor->SetPropertyList(&page.Properties());
}

// Runs when the selection changes in the page editor, so the item list has to follow. Several
// selected items leave the property editor empty.
void TFormPageDesign::SelectionChanged()
{
    ShowListOfSelection(false);
    FormPageItemList->RefreshSelection();
    FormPageItemList->ShowSelected();
    UpdateActions();
}

// The placement is finished, so the tool goes back to Select, and the list is rebuilt before it
// scrolls to or marks the new item.
void TFormPageDesign::ItemAdded()
{
    ActionSelect->setChecked(true);
    FormPageItemList->RefreshItems();
    FormPageItemList->ShowSelected();
    UpdateActions();
}

// The change came from the item list, which is therefore not refreshed here; the editor is redrawn
// instead. Several selected items show the page's properties.
void TFormPageDesign::ItemListChanged()
{
    ShowListOfSelection(true);
    PageEditorMain->update();
    UpdateActions();
}

// The edit may have changed the page's size, so the zoom and layout are redone first. The item
// list is rebuilt because it may show what was edited, such as a name.
void TFormPageDesign::PropertyEdited()
{
    ZoomChanged(ComboBoxZoom->currentIndex());
    TPage &page = PageEditorMain->Page();
    // Only an edit of the page's own list can change how many batches fit on it, so edits of an
    // item leave the sample batches alone.
    if (FormPropertyEditor->PropertyList() == &page.Properties())
        FillSampleBatches();
    FormPageItemList->RefreshItems();
    PageEditorMain->update();
    UpdateActions();
}

// Gives the page just enough batches to fill one page. A page without a batch list gets one owned
// by this window, and a list already there is emptied and filled again.
void TFormPageDesign::FillSampleBatches()
{
    TPage &page = PageEditorMain->Page();
    if (!page.BatchList) {
        FSampleBatches = std::make_unique<TBatchList>();
        page.BatchList = FSampleBatches.get();
    }
    TBatchList &list = *page.BatchList;
    list.Clear();
    const int n = page.BatchColumnsPerPage();
    // With no sample file, or one without batches, the list stays empty. The test on Count also
    // keeps the remainder below from dividing by zero.
    if (const TBatchFile *sample = ReportHost().ReportBatch(); sample && sample->Batches->Count() > 0) {
        const TBatchList &s = *sample->Batches;
        // Repeats the sample batches until the page is full: with 2 batches and n = 5 the copies
        // are 0, 1, 0, 1, 0.
        for (int i = 0; i < n; ++i)
            list.Add()->Assign(s.GetItem(i % s.Count()));
    }
    // Both ends are included, so n = 5 gives the range 0 to 4.
    page.FirstBatchIndex = 0;
    page.LastBatchIndex = n - 1;
    // The batches have been replaced, so each item is told to reset what it worked out for its
    // pages.
    for (int i = 0; i < page.Count(); ++i)
        page.GetItem(i)->ResetPages();
}

// ---- Commands --------------------------------------------------------------------

void TFormPageDesign::DeleteSelection()
{
    TPage &page = PageEditorMain->Page();
    const int count = page.SelectedCount();
    if (count == 0)
        return;
    // A single item is asked about by name, several by their number; LastSelected is used only
    // where exactly one is selected.
    const QString question = count == 1
        ? LoadResStringCached(SConfirmDeleteItem).arg(page.LastSelected()->Name())
        : LoadResStringCached(SConfirmDeletePageItems).arg(count);
    if (ReportHost().Message(this, question, QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) !=
        QMessageBox::Yes)
        return;
    // Done after the user has agreed but before the items go, so that the property editor is not
    // left with a list of a deleted item.
    FormPropertyEditor->SetPropertyList(&page.Properties());
    PageEditorMain->DeleteSelection();
    FormPageItemList->RefreshItems();
    UpdateActions();
}

// Later items lie in front. The selected items keep their order among themselves: with A B C D and
// A and C selected, to front gives B D A C and to back gives A C B D.
void TFormPageDesign::MoveSelection(bool toFront)
{
    TPage &page = PageEditorMain->Page();
    // Collected before anything moves, since each move shifts the indexes; the loops below look
    // every item up again with IndexOf.
    std::vector<TPageItem *> selected;
    for (int i = 0; i < page.Count(); ++i)
        if (page.GetItem(i)->Selected())
            selected.push_back(page.GetItem(i));
    if (toFront) {
        for (TPageItem *item : selected)
            page.Move(page.IndexOf(item), page.Count() - 1);
    } else {
        // Runs backwards because each item goes to index 0, before the one moved just ahead of it.
        // A forward loop would turn the order round: C A B D instead of A C B D.
        for (int k = static_cast<int>(selected.size()) - 1; k >= 0; --k)
            page.Move(page.IndexOf(selected[static_cast<std::size_t>(k)]), 0);
    }
    FormPageItemList->RefreshItems();
    FormPageItemList->ShowSelected();
    PageEditorMain->update();
    UpdateActions();
}

bool TFormPageDesign::SavePage()
{
    TReport *report = Report();
    TPage &edited = PageEditorMain->Page();
    QString error;
    if (report) {
        TPage *target = nullptr;
        // If the type is unchanged the page is overwritten where it stands.
        if (PageIndex >= 0 && PageIndex < report->Count() &&
            report->GetPage(PageIndex)->PageType() == edited.PageType()) {
            target = report->GetPage(PageIndex);
        } else {
            // The old page is deleted before the search below, so the indexes found there already
            // count without it. An index outside the report deletes nothing and simply adds a
            // page.
            if (PageIndex >= 0 && PageIndex < report->Count())
                report->DeletePage(PageIndex);
            // Finds the last page whose type is not above the edited one. With types 0, 0, 2, 2
            // and an edited type of 1, a ends at 1 and the page goes in at index 2; if no page
            // qualifies, a stays -1 and it goes in at 0.
            int a = -1;
            for (int i = 0; i < report->Count(); ++i)
                if (report->GetPage(i)->PageType() <= edited.PageType())
                    a = i;
            target = report->InsertPage(a + 1);
        }
        // Set before the file is written, so even after a failed save the next attempt starts from
        // the page's new place in the report.
        PageIndex = report->IndexOf(target);
        // The report page gets its own batch list pointer back after Assign, so it cannot be left
        // pointing to the sample list, which belongs to this window.
        TBatchList *keep = target->BatchList;
        target->Assign(edited);
        target->BatchList = keep;
        // The modified mark is cleared only once the file is written. On failure error holds the
        // reason, and control falls through to the message below, as it does when no report is
        // loaded.
        if (ReportFile->Save(&error)) {
            edited.ClearModified();
            StatusPanels[1]->setText(QString::number(PageIndex + 1));
            UpdateActions();
            return true;
        }
    } else {
        error = LoadResStringCached(SCannotSaveNotLoaded);
    }
    // The design stays modified, so closing asks again.
    qCWarning(lcReports) << "page design: not saved:" << ReportFile->FileName << error;
    ReportHost().Message(this, LoadResStringCached(SPageNotSaved).arg(error), QString(), QMessageBox::Ok,
                         QMessageBox::Critical);
    UpdateActions();
    return false;
}

// The window closes only if the user agrees and the save succeeds; in every other case it stays
// open with the design untouched.
void TFormPageDesign::SaveAndExit()
{
    if (ReportHost().Message(this, LoadResStringCached(SConfirmSaveDesign), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Information) != QMessageBox::Yes)
        return;
    if (SavePage())
        done(QDialog::Accepted);
}

// An unmodified page closes without a question.
void TFormPageDesign::AbandonAndExit()
{
    if (PageModified() &&
        ReportHost().Message(this, LoadResStringCached(SConfirmAbandonDesign), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Information) != QMessageBox::Yes)
        return;
    // Nothing of the abandoned design asks again on the way out.
    PageEditorMain->Page().ClearModified();
    // A result of its own, 3, lets the caller tell this exit from QDialog's Rejected (0) and
    // Accepted (1).
    done(PageDesignAbandoned);
}

// Escape and the window's close button both end up here, as QDialog routes them to reject.
// Returning without closing keeps the window open.
void TFormPageDesign::reject()
{
    if (PageModified()) {
        const auto answer = ReportHost().Message(this, LoadResStringCached(SSaveChangesToPage), QString(),
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                 QMessageBox::Information);
        if (answer == QMessageBox::Cancel)
            return;
        // Yes closes as accepted, but only after a successful save; if it fails the window stays
        // open with the changes. No goes on to the plain reject below.
        if (answer == QMessageBox::Yes) {
            if (SavePage())
                done(QDialog::Accepted);
            return;
        }
    }
    PageEditorMain->SelectItem(nullptr);
    QDialog::reject();
}

// The main window's action table, toolbar, menus and language menu,
// offscreen: shortcuts, the buttons each kind of node shows, captions that
// follow the room, the three image sizes, popup menus, enabling as the
// window sees it, the restart question and the shipped German texts.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/gauges/UnitDashboardTexts.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "controls/misc/UnitElidedLabel.h"
#include "controls/misc/UnitFileDragData.h"
#include "controls/themes/UnitThemeServices.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QTreeView>

namespace MainActionsTest {

// Starts the main window over a small Data folder and checks how its actions, buttons, menus and
// texts follow the node, focus, selection, width and language. SetUp writes two batches and a
// folder, and each test calls StartProgram itself, so it can first put in place languages or
// registry values that the start reads. The base fixture supplies Main, Pane, Env and Data. Window
// state may change only when events run, so tests either wait with ProcessEventsUntil or call
// UpdateActions. The language and the theme choice outlive a window and are put back after use.
void SaveBatch(const QString &path, int readings)
{
    TBatchItem batch;
    batch.BatchType = 3;
    // The rows have to exist before types and readings are set by index.
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        // Three readings give 10, 20 and 30.
        batch.SetReading(i, 10.0 * (i + 1));
    }
    // The count of readings is kept apart from the rows and set here to the same number.
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// Turns actions into comparable names. A separator without a name becomes "-", while a named one
// such as ActionSeperator1 keeps its name, so the expected lists can tell which separator shows. A
// null entry becomes "null" and fails the comparison instead of crashing.
QStringList Names(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << (action ? (action->isSeparator() && action->objectName().isEmpty() ? QStringLiteral("-")
                                                                                    : action->objectName())
                         : QStringLiteral("null"));
    return names;
}

// A reports list that offers its five commands to the window's toolbar.
class TFakeReports : public TDockedPane
{
public:
    TFakeReports()
    {
        setObjectName(QStringLiteral("FakeReports"));
        // The order matters: PaneAction returns these actions by index, 0 for New to 4 for Paste.
        const char *names[] = {"ActionNewReport", "ActionDeleteReport", "ActionRenameReport", "ActionCopyReport",
                               "ActionPasteReport"};
        for (const char *name : names) {
            // mid(6) drops the word "Action", so "ActionNewReport" gets the caption "NewReport".
            // The pane is the parent and deletes the actions.
            auto *action = new QAction(QLatin1String(name).mid(6), this);
            action->setObjectName(QLatin1String(name));
            Actions << action;
        }
    }
    // The window asks by role; null tells it that this pane has no action for that role.
    QAction *PaneAction(TPaneAction role) const override
    {
        switch (role) {
        case TPaneAction::NewReport: return Actions[0];
        case TPaneAction::DeleteReport: return Actions[1];
        case TPaneAction::RenameReport: return Actions[2];
        case TPaneAction::CopyReport: return Actions[3];
        case TPaneAction::PasteReport: return Actions[4];
        default: return nullptr;
        }
    }
    QList<QAction *> Actions;
};

class MainActions : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        TProgramInTheWindowTest::SetUp();
        // The base SetUp has to run first because it provides Data. The files are on disk before
        // the program starts, so its first listing already has them.
        QDir().mkpath(Data + QStringLiteral("Site"));
        SaveBatch(Data + QStringLiteral("coat.tsb"), 3);
        SaveBatch(Data + QStringLiteral("deck.tsb"), 4);
    }
    void StartProgram(const QStringList &arguments = {})
    {
        // Stops here if the start failed, since the next line uses Main.
        ASSERT_NO_FATAL_FAILURE(Start(arguments));
        // Makes Data the current folder, so that Pane lists the files written by SetUp.
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
    }
    void TearDown() override
    {
        // Reports owns the pane and the window only borrows it, so the window lets go before the
        // reset. Main is null if the start failed.
        if (Main && Main->NodePane(TPaneNode::Reports) == Reports.get())
            Main->SetNodePane(TPaneNode::Reports, nullptr);
        Reports.reset();
        Finish();
        // The localizer serves the whole process; a test that ran in German would otherwise pass
        // its language on to the next one.
        Localizer().SetLanguageFolder(DefaultLanguageFolder());
        Localizer().SwitchLanguage(TLocalizer::BuiltInLocaleID);
        TProgramInTheWindowTest::TearDown();
    }

    std::unique_ptr<TFakeReports> Reports;
};

TEST_F(MainActions, TheTableHoldsEveryCommandWithItsShortcut)
{
    StartProgram();
    const char *names[] = {
        "ActionHelpFile", "ActionAbout", "ActionImportMobile", "ActionChangeStorageDirectory", "ActionPreferences",
        "ActionExit", "ActionNewFolder", "ActionNewFolderMenu", "ActionDeleteFolderFile", "ActionRenameFolderFile",
        "ActionPasteFolderFile", "ActionCutFolderFile", "ActionCopyFolderFile", "ActionSelectAll", "ActionBack",
        "ActionCreateCombineColumns", "ActionCreateCombineLinear", "ActionCombineLinear", "ActionAddGauge",
        "ActionConnect", "ActionDisconnect", "ActionRemoveGauge", "ActionDownload", "ActionExportTo",
        "ActionExportToExcel", "ActionExportToCsv", "ActionFind", "ActionImport", "ActionFullClimaticBatch",
        "ActionArchiveToZip", "ActionRestoreFromZip", "ActionWelcomeScreen", "ActionAverage", "ActionDateAndTime",
        "ActionSSPC", "ActionClearMeasurements", "ActionNew"};
    // Expected, not asserted, so one run names every command that is missing.
    for (const char *name : names)
        EXPECT_TRUE(Main->FindAction(QLatin1String(name))) << name;
    const struct
    {
        QAction *Action;
        QKeySequence Keys;
    } shortcuts[] = {
        {Main->ActionDeleteFolderFile, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {Main->ActionPasteFolderFile, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {Main->ActionCutFolderFile, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {Main->ActionCopyFolderFile, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {Main->ActionSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {Main->ActionCombineLinear, QKeySequence(Qt::CTRL | Qt::Key_B)},
    };
    for (const auto &s : shortcuts)
        EXPECT_EQ(s.Action->shortcut(), s.Keys) << s.Action->objectName().toStdString();

    // The new-batch actions in menu order, the batch type as Tag.
    QList<int> tags;
    for (QAction *action : Main->NewBatchActions)
        tags << action->data().toInt();
    // Type 0 comes first and 3 to 11 follow; 1 and 2 have no action in this list. The values are
    // compared in order, so moving an action fails as well.
    EXPECT_EQ(tags, (QList<int>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Main->ActionNewAppereanceBatch->text(), QStringLiteral("Apperance Batch"));
    EXPECT_EQ(Main->ActionNewAppereanceBatch->toolTip(), QStringLiteral("New Appearance Batch"));
    // Hidden but not removed: the New popup still holds it, as the menu test shows, so code that
    // walks the menu's actions meets it.
    EXPECT_FALSE(Main->ActionNewCoatingQCBatch->isVisible()) << "the Coating QC action is never shown";
    // The number in data() is what tells the two combine commands apart: 0 for linear, 1 for
    // columns.
    EXPECT_EQ(Main->ActionCreateCombineLinear->data().toInt(), 0);
    EXPECT_EQ(Main->ActionCreateCombineColumns->data().toInt(), 1);
    EXPECT_EQ(Main->ActionFullClimaticBatch->toolTip(), QStringLiteral("New Multi-Column Climatic Batch"));
}

TEST_F(MainActions, EachKindOfNodeShowsItsOwnToolbarButtons)
{
    StartProgram();
    Reports = std::make_unique<TFakeReports>();
    // Set before the Reports node is selected, because the buttons expected for that node come
    // from this pane.
    Main->SetNodePane(TPaneNode::Reports, Reports.get());
    QString twoWay, printing;
    {
        std::lock_guard lock(GaugeTypeList().LockObject());
        for (int i = 0; i < GaugeTypeList().Count(); ++i) {
            const TGaugeTypeItem *type = GaugeTypeList().GetItem(i);
            // The reference picks which of the two strings to fill, and the isEmpty test below
            // keeps the first type found of each kind.
            QString &slot = type->HasFlag(GaugeTypeFlags::TwoWayDownload) ? twoWay : printing;
            if (slot.isEmpty())
                slot = type->TypeId;
        }
    }
    // Both kinds must exist in the type list, or the two gauges below could not be made.
    ASSERT_FALSE(twoWay.isEmpty());
    ASSERT_FALSE(printing.isEmpty());
    AddGauge(QStringLiteral("Asked"), twoWay, 1);
    QTreeWidgetItem *printer = AddGauge(QStringLiteral("Printer"), printing, 2); // the tree is built again
    // Taken from the tree only now, because adding the second gauge rebuilt it and the node
    // returned by the first call is gone.
    QTreeWidgetItem *asked = Main->GaugesNode->child(0);
    ASSERT_TRUE(asked && printer);
    Main->resize(1400, 700);

    // One list serves the search node, the Data node and a folder below it; a button added for
    // just one of them needs a list of its own.
    const QStringList folders = {"ActionNew",  "ActionDeleteFolderFile", "ActionRenameFolderFile",
                                 "ActionClearMeasurements", "ActionCutFolderFile", "ActionCopyFolderFile",
                                 "ActionPasteFolderFile", "ActionSeperator1", "ActionExportTo",
                                 // the batch viewer's report outputs
                                 "ActionPrint", "ActionGeneratePDF", "ActionGenerateRTF", "ActionEmail",
                                 "ActionSeperator2", "ActionFind"};
    const struct
    {
        QTreeWidgetItem *Node;
        QStringList Buttons;
    } cases[] = {
        {Main->RootNode, {"ActionChangeStorageDirectory"}},
        // The dashboard's connections and warning beside Add Gauge.
        {Main->GaugesNode,
         {"ActionAddGauge", "ActionSeperator3", "ActionConnectGauges", "ActionDisconnectGauges", "ActionSeperator4",
          "ActionConnect", "ActionDisconnect", "ActionSeperator5", "ActionClearWarning"}},
        {Main->ReportsNode,
         {"ActionNewReport", "ActionDeleteReport", "ActionRenameReport", "ActionCopyReport", "ActionPasteReport"}},
        {Main->SearchNode, folders},
        {Main->DataNode, folders},
        {DataFolderNode(QStringLiteral("Site")), folders},
        {asked, {"ActionConnect", "ActionDisconnect", "ActionWelcomeScreen", "ActionDownload"}},
    };
    // Compares order as well as content, including the named separators between groups.
    for (const auto &c : cases) {
        Main->TreeViewMain->setCurrentItem(c.Node);
        EXPECT_EQ(Names(Main->VisibleToolActions()), c.Buttons) << c.Node->text(0).toStdString();
    }
    // Download is a single action whose caption follows the selected gauge, so it is checked again
    // after each change of node.
    Main->TreeViewMain->setCurrentItem(asked);
    EXPECT_EQ(Main->ActionDownload->text(), QStringLiteral("Download"));
    Main->TreeViewMain->setCurrentItem(printer);
    EXPECT_EQ(Main->ActionDownload->text(), QStringLiteral("Save")) << "a gauge that prints its batches saves them";
    // Average and Remove Gauge have buttons that no node shows.
    for (QTreeWidgetItem *node : {Main->RootNode, Main->GaugesNode, printer, Main->DataNode}) {
        Main->TreeViewMain->setCurrentItem(node);
        EXPECT_FALSE(Main->VisibleToolActions().contains(Main->ActionAverage));
        EXPECT_FALSE(Main->VisibleToolActions().contains(Main->ActionRemoveGauge));
    }
    ASSERT_EQ(Main->ToolButtonsOf(Main->ActionNew).size(), 1);
    // InstantPopup opens the menu wherever the button is pressed, as New has no command of its
    // own. MenuButtonPopup gives Average a separate arrow and leaves the button itself to run the
    // command.
    EXPECT_EQ(Main->ToolButtonsOf(Main->ActionNew).first()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(Main->ToolButtonsOf(Main->ActionAverage).first()->popupMode(), QToolButton::MenuButtonPopup);
}

TEST_F(MainActions, FolderButtonsDropTheirCaptionsWhenTheyNoLongerFit)
{
    StartProgram();
    Main->TreeViewMain->setCurrentItem(DataFolderNode(QStringLiteral("Site")));
    const QList<QAction *> fitted = {Main->ActionClearMeasurements, Main->ActionDeleteFolderFile,
                                     Main->ActionRenameFolderFile,  Main->ActionCutFolderFile,
                                     Main->ActionCopyFolderFile,    Main->ActionPasteFolderFile};
    // One bool per action in the order of fitted, true while the text stands beside the icon. It
    // looks at the first button of each action.
    auto captions = [&] {
        QList<bool> shown;
        for (QAction *action : fitted)
            shown << (Main->ToolButtonsOf(action).first()->toolButtonStyle() == Qt::ToolButtonTextBesideIcon);
        return shown;
    };
    Main->resize(1600, 700);
    // The toolbar gets its width only when the resize has been processed. The bound of 1500 for a
    // window of 1600 leaves room for margins.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ToolBarMain->width() > 1500; }, 5000));
    // Called directly, so the result does not depend on when the window does this itself.
    Main->FitToolbarCaptions();
    EXPECT_LT(Main->ToolbarTextWidth(), Main->ToolBarMain->width());
    EXPECT_EQ(captions(), QList<bool>(6, true));
    Main->resize(600, 700);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ToolBarMain->width() < 700; }, 5000));
    Main->FitToolbarCaptions();
    // All six change together; a toolbar with some of these captions shown and others not would
    // fail here.
    EXPECT_EQ(captions(), QList<bool>(6, false));
    // Buttons of other captions keep them.
    EXPECT_EQ(Main->ToolButtonsOf(Main->ActionNew).first()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Widening again shows that the captions come back, so hiding them must not make the toolbar
    // believe that it needs less room for good.
    Main->resize(1600, 700);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ToolBarMain->width() > 1500; }, 5000));
    Main->FitToolbarCaptions();
    EXPECT_EQ(captions(), QList<bool>(6, true));
}

TEST_F(MainActions, ToolbarImagesComeInThreeSizes)
{
    StartProgram();
    // The setting is tried first: small buttons give 24 by 24. With it off the theme decides, 32
    // by 24 with themes and 32 by 32 without.
    Settings().GetSetting(QStringLiteral("SmallButtons"))->SetAsBoolean(true);
    // A changed setting or theme has no effect on these checks until the images are applied, hence
    // the call after every change.
    Main->ApplyToolbarImages();
    EXPECT_EQ(Main->ToolBarMain->iconSize(), QSize(24, 24));
    Settings().GetSetting(QStringLiteral("SmallButtons"))->SetAsBoolean(false);
    ThemeServices().SetThemesEnabled(true);
    Main->ApplyToolbarImages();
    EXPECT_EQ(Main->ToolBarMain->iconSize(), QSize(32, 24));
    ThemeServices().SetThemesEnabled(false);
    Main->ApplyToolbarImages();
    EXPECT_EQ(Main->ToolBarMain->iconSize(), QSize(32, 32));
    // Takes back the forced theme choice, which would outlive this test. The images are not
    // applied again, so the size checks below still see the 32 by 32 set.
    ThemeServices().ResetThemesEnabled();
    // Each picture in both states at the list's size, the two differing
    // (but for the twins that are disabled pictures themselves).
    const TToolbarImageList &images = Main->ToolbarImages();
    for (int i = 0; i < images.Count(); ++i) {
        EXPECT_EQ(images.Image(i).size(), QSize(32, 32)) << i;
        if (i == ToolImage::CombineDisabled || i == ToolImage::AverageDisabled)
            continue;
        EXPECT_NE(images.Image(i).toImage(), images.DisabledImage(i).toImage()) << "image " << i;
    }
    // The combine and average pictures have disabled twins of their own.
    Main->UpdateActions();
    // With no file selected the actions use the disabled twins 24 and 28. With all files selected
    // each index is one lower, 23 and 27.
    EXPECT_EQ(Main->ActionCombineLinear->property("ImageIndex").toInt(), 24);
    EXPECT_EQ(Main->ActionAverage->property("ImageIndex").toInt(), 28);
    Pane->SelectAllFiles();
    // The picture index is set while the actions are judged, so the new selection shows only after
    // this call.
    Main->UpdateActions();
    EXPECT_EQ(Main->ActionCombineLinear->property("ImageIndex").toInt(), 23);
    EXPECT_EQ(Main->ActionAverage->property("ImageIndex").toInt(), 27);
}

TEST_F(MainActions, MenusAndPopupsHoldTheirItemsInOrder)
{
    StartProgram();
    QStringList titles;
    for (QAction *menu : Main->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Help"}));
    // Unlike Names this writes "-" for every separator, named or not. Hidden and disabled items
    // are listed too, since actions() does not filter.
    auto items = [](const QMenu *menu) {
        QStringList names;
        for (QAction *action : menu->actions())
            names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return names;
    };
    // Indexes 0, 1 and 2 rely on the order File, Edit, Help checked just above.
    const QList<QAction *> menus = Main->menuBar()->actions();
    EXPECT_EQ(items(menus[0]->menu()),
              (QStringList{"ActionPreferences", "-", "MenuLanguage", "ActionPrint", "ActionGenerateRTF",
                           "ActionGeneratePDF", "ActionEmail", "-", "ActionImport", "ActionImportMobile", "MenuExport",
                           "-", "ActionExit"}));
    EXPECT_EQ(items(menus[1]->menu()), (QStringList{"ActionCutFolderFile", "ActionCopyFolderFile",
                                                     "ActionPasteFolderFile", "-", "ActionRenameFolderFile",
                                                     "ActionDeleteFolderFile"}));
    EXPECT_EQ(items(menus[2]->menu()), (QStringList{"ActionHelpFile", "-", "ActionAbout"}));
    EXPECT_EQ(items(Main->PopupMenuTree),
              (QStringList{"ActionChangeStorageDirectory", "-", "ActionAddGauge", "ActionRemoveGauge", "-",
                           "ActionCutFolderFile", "ActionCopyFolderFile", "ActionPasteFolderFile", "-",
                           "ActionRenameFolderFile", "ActionDeleteFolderFile", "-", "ActionImport",
                           "MenuTreeArchive", "-", "ActionNewFolder"}));
    EXPECT_EQ(items(Main->PopupMenuNew),
              (QStringList{"ActionNewFolder", "-", "ActionNewMiscellaneousBatch", "ActionNewCoatingBatch",
                           "ActionNewProfileBatch", "ActionNewThicknessBatch", "ActionNewAppereanceBatch",
                           "ActionNewSurfaceCleanlinessBatch", "ActionNewClimaticBatch", "ActionNewAdhesionBatch",
                           "ActionNewDuctDepositBatch", "ActionNewCoatingQCBatch", "-", "ActionFullClimaticBatch"}));
    EXPECT_EQ(items(Main->PopupMenuExport), (QStringList{"ActionExportToExcel", "ActionExportToCsv"}));
    QList<int> counts;
    // Each item carries its count in data(): every number from 2 to 15, then 20, 25 and 30, which
    // makes 17 items.
    for (QAction *item : Main->PopupMenuAverage->actions()) {
        EXPECT_TRUE(item->isCheckable());
        counts << item->data().toInt();
    }
    EXPECT_EQ(counts, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30}));
}

TEST_F(MainActions, EnablingFollowsTheFocusTheSelectionAndTheClipboard)
{
    StartProgram();
    // The clipboard is shared beyond this test, and files left on it would enable Paste from the
    // start.
    QApplication::clipboard()->clear();
    QTreeWidgetItem *site = DataFolderNode(QStringLiteral("Site"));
    Main->TreeViewMain->setCurrentItem(site);
    // Delete, cut and copy act on the side that has the focus, so the focus is set before anything
    // is expected of them.
    Focus(Main->TreeViewMain);
    EXPECT_TRUE(Main->TreeHasFocus());
    EXPECT_TRUE(Main->ActionDeleteFolderFile->isEnabled()) << "the tree's folder";
    EXPECT_FALSE(Main->ActionPasteFolderFile->isEnabled()) << "nothing on the clipboard";
    EXPECT_FALSE(Main->ActionExportTo->isEnabled());

    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    // Judges the rules at once, so the next checks need not wait for the window to do it.
    Main->UpdateActions();
    EXPECT_FALSE(Main->ActionDeleteFolderFile->isEnabled()) << "the Data folder itself stays";
    EXPECT_TRUE(Main->ActionNewFolder->isEnabled());

    // The file list's selection counts once the list has the focus.
    Focus(Pane->ListViewLocal);
    EXPECT_TRUE(Main->FileListHasFocus());
    // The focus is now in the list and nothing is selected there, so the command is off whatever
    // the tree has selected.
    EXPECT_FALSE(Main->ActionDeleteFolderFile->isEnabled());
    Pane->SelectFile(Data + QStringLiteral("coat.tsb"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionDeleteFolderFile->isEnabled(); }, 5000))
        << "a selection change reaches the actions";
    EXPECT_TRUE(Main->ActionExportTo->isEnabled());
    // A single selected file is enough for export but not for combining columns.
    EXPECT_FALSE(Main->ActionCreateCombineColumns->isEnabled());

    // Files cut or copied by a file manager enable Paste.
    QApplication::clipboard()->setMimeData(MakeFileMimeData({Data + QStringLiteral("deck.tsb")}, true));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionPasteFolderFile->isEnabled(); }, 5000));
    // setMimeData takes ownership, so this object is not deleted here.
    auto *text = new QMimeData;
    text->setText(QStringLiteral("just words"));
    QApplication::clipboard()->setMimeData(text);
    // New clipboard content without files has to turn Paste off again, not just leave it as it
    // was.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Main->ActionPasteFolderFile->isEnabled(); }, 5000));

    // A menu opened from the menu bar leaves the focus side as it was.
    Main->menuBar()->actions()[1]->menu()->popup(QPoint(10, 10));
    // Lets the popup take the focus before the check; the window must still remember that the list
    // had it.
    QApplication::processEvents();
    EXPECT_TRUE(Main->FileListHasFocus());
    Main->menuBar()->actions()[1]->menu()->hide();
}

// Ctrl+D right after the list was reloaded (its folder watcher) or while
// the rules were last judged on another state: the key acts on what is
// selected when it comes, and asks nothing with nothing selected.
TEST_F(MainActions, DeletesKeyActsOnWhatIsSelectedWhenItComes)
{
    StartProgram();
    Focus(Pane->ListViewLocal);
    // The folder counts as an entry, and the question expected below speaks of 3 items, so this
    // number is fixed first.
    ASSERT_EQ(Pane->FileList.Count(), 3); // coat, deck and the folder "Site"
    // Selects through the model, each row from its first to its last column, and replaces the
    // earlier selection. It does not use the window's own Select All, so this test does not rest
    // on that command.
    const auto selectAll = [&] {
        QItemSelection all;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            all.select(Pane->Model->index(i, 0), Pane->Model->index(i, Pane->Model->columnCount() - 1));
        Pane->ListViewLocal->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
    };
    selectAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionDeleteFolderFile->isEnabled(); }, 5000));

    // A reload puts the selection back, and the rules see it at once.
    Pane->Reload();
    // No events run between the reload and these checks, so the selection and the enabled state
    // must be restored inside Reload itself.
    EXPECT_EQ(Pane->SelectedRows().size(), 3);
    EXPECT_TRUE(Main->ActionDeleteFolderFile->isEnabled()) << "the selection is still there";
    EXPECT_TRUE(Main->ActionCopyFolderFile->isEnabled());

    // Each case forces the action into the state opposite to what the selection calls for, then
    // expects the key to follow the selection.
    const struct
    {
        const char *What;
        bool Selected;       // the three entries are selected, else none
        bool JudgedEnabled;  // what the rules said last, on another state
        QStringList Asked;
    } cases[] = {
        {"selected, the rules said no", true, false, {QStringLiteral("Are you sure you want to delete these 3 items?")}},
        {"nothing selected, the rules said yes", false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Selected)
            selectAll();
        else
            Pane->ClearSelection();
        // Judged first and overridden after, so that the wrong state set on the next line is what
        // the key meets.
        Main->UpdateActions();
        Main->ActionDeleteFolderFile->setEnabled(c.JudgedEnabled);
        Env->Prompts->Messages.clear();
        // No keeps the files in place for the second case. That case asks nothing and leaves the
        // answer unused, which is why the queue is emptied at the end of the pass.
        Env->Prompts->Answers.push_back(QMessageBox::No);
        // Qt does not fire the shortcut of a disabled action, so in the first case the rules must
        // be judged again when the key arrives, before the shortcut is looked up.
        QTest::keyClick(Pane->ListViewLocal, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(Env->Prompts->Messages, c.Asked);
        EXPECT_EQ(Main->ActionDeleteFolderFile->isEnabled(), c.Selected);
        Env->Prompts->Answers.clear();
    }
    // The question was answered with No, so every entry must still be on disk.
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("coat.tsb")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Site")));
}

TEST_F(MainActions, TheLanguageMenuListsUsableLanguagesAndAsksBeforeARestart)
{
    // Done before the start, since the program brings the installed files into the user's folder
    // and builds the menu from them while starting.
    Env->InstallLanguages();
    // A language of another code page cannot show its texts here.
    QDir().mkpath(Env->InstalledLanguageFolder());
    QFile russian(Env->InstalledLanguageFolder() + QStringLiteral("/Tessaly.rus.lng"));
    ASSERT_TRUE(russian.open(QIODevice::WriteOnly));
    russian.write("[Language]\nName=\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9\nLocaleID=1049\n");
    // Closed before the program starts, so that the whole content is on disk when the file is
    // read.
    russian.close();
    StartProgram();
    EXPECT_TRUE(QFileInfo::exists(Env->LanguageFolder() + QStringLiteral("/Tessaly.deu.lng")))
        << "the shipped language is brought into the user's language folder";
    QStringList languages;
    for (QAction *action : Main->MenuLanguage->actions()) {
        languages << action->text();
        // The language in use is ticked and cannot be chosen; each other one is the reverse.
        const bool current = action->data().toUInt() == Localizer().CurrentLocale();
        EXPECT_EQ(action->isChecked(), current) << action->text().toStdString();
        EXPECT_EQ(action->isEnabled(), !current) << action->text().toStdString();
    }
    // The file with LocaleID 1049 was installed as well and must not appear here.
    EXPECT_EQ(languages, (QStringList{"English", "Deutsch"}));

    // No: nothing changes.
    Env->Prompts->Answers.push_back(QMessageBox::No);
    // Index 1 is "Deutsch", by the order just checked.
    Main->MenuLanguage->actions()[1]->trigger();
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_EQ(Env->Prompts->Messages[0],
              QStringLiteral("Tessaly will have to be restarted to change to Deutsch. Do you want to continue?"));
    EXPECT_FALSE(Main->RestartOnClose);
    EXPECT_TRUE(Main->isVisible());
    const TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), true);
    // The default 0 comes back when no value is stored, so a refused change must not have written
    // the new language.
    EXPECT_EQ(user.ReadInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 0), 0);
    // The current language asks nothing.
    Main->ActionLanguageExecute(Localizer().CurrentLocale());
    EXPECT_EQ(Env->Prompts->Messages.size(), 1);
}

TEST_F(MainActions, TheShippedGermanFileTranslatesEveryTextOfTheWindowsMenusAndActions)
{
    TLanguageInfo info;
    QHash<QString, QString> texts;
    // Reads the shipped file directly and not through the running localizer, so the table stays
    // independent of what the program loaded.
    ASSERT_TRUE(TLocalizer::ReadLanguageFile(QStringLiteral(TESSALY_LANGUAGES) + QStringLiteral("/Tessaly.deu.lng"),
                                             info, &texts));
    EXPECT_EQ(info.LocaleID, 1031u);
    EXPECT_EQ(info.Name, QStringLiteral("Deutsch"));

    // Started in German, as after a language change.
    Env->InstallLanguages();
    {
        // Written before the start, which picks the language from this value; the scope closes the
        // registry object first.
        TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false);
        user.WriteInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 1031);
    }
    StartProgram();
    // Every text below depends on this, so the test stops here if the start did not take up the
    // language.
    ASSERT_EQ(Localizer().CurrentLocale(), 1031u);
    QStringList titles;
    for (QAction *menu : Main->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Bearbeiten", "&Hilfe"}));
    EXPECT_EQ(Main->DataNode->text(0), QStringLiteral("Daten"));
    // The standard reports are there in German too, under German names.
    QStringList reports;
    for (int i = 0; i < Main->BarReports.Count(); ++i)
        reports << QFileInfo(Main->BarReports.GetItem(i)->FileName).completeBaseName();
    reports.sort();
    EXPECT_EQ(reports, (QStringList{"Histogramm und Verlaufskurve", "Verteilungsdiagramme"}));

    // Every action and menu of the window names the text it shows; the file
    // translates each one (some words are the same in both languages).
    QList<QAction *> shown = Main->Actions();
    // A menu's caption belongs to its menuAction, which the window's list of actions need not
    // hold, so these are added.
    for (QMenu *menu : Main->findChildren<QMenu *>())
        shown << menu->menuAction();
    // Counts the names looked up, so that the loop cannot pass merely because no action carried
    // one.
    int checked = 0;
    for (QAction *action : shown) {
        for (const char *property : {"CaptionName", "HintName"}) {
            const QString name = action->property(property).toString();
            // An action without a text name is passed over here; the check of the File menu and
            // toolbar further down is stricter.
            if (name.isEmpty())
                continue;
            ++checked;
            EXPECT_TRUE(texts.contains(name)) << name.toStdString() << " of "
                                              << action->objectName().toStdString();
        }
    }
    EXPECT_GT(checked, 0);
    // Beyond names being in the table, these compare texts really shown, so a table that is
    // complete but not applied would fail.
    EXPECT_EQ(Main->ActionDeleteFolderFile->text(), QStringLiteral("Löschen"));
    EXPECT_EQ(Main->ActionNewCoatingBatch->text(), QStringLiteral("Beschichtungsserie"));
    // The dashboard's texts come from the same file.
    EXPECT_EQ(LoadResString(SDashStatCV), QStringLiteral("Variationskoeffizient"));
    EXPECT_EQ(LoadResString(SDashLoggingEvery), QStringLiteral("Aufzeichnung alle %d %s"));

    // What the File menu and the toolbar show, whoever lends the action
    // (the report preview, the reports list, the dashboard), is named and
    // translated too; only the languages keep their own names.
    QMenu *file = Main->findChild<QMenu *>(QStringLiteral("MenuFile"));
    ASSERT_TRUE(file);
    QList<QAction *> lent = file->actions();
    // Some buttons have no default action, and a null in the list would be dereferenced in the
    // loop below.
    for (QToolButton *button : Main->ToolBarMain->findChildren<QToolButton *>())
        if (button->defaultAction())
            lent << button->defaultAction();
    for (QAction *action : lent) {
        if (action->isSeparator() || Main->MenuLanguage->actions().contains(action))
            continue;
        // An action without a CaptionName is not skipped this time: it is looked up like the
        // others and reported with its caption.
        const QString name = action->property("CaptionName").toString();
        EXPECT_TRUE(texts.contains(name)) << "\"" << action->text().toStdString() << "\" of "
                                          << action->objectName().toStdString() << " (" << name.toStdString()
                                          << ")";
    }
    QStringList shownInFile;
    for (QAction *action : file->actions())
        if (!action->isSeparator())
            shownInFile << action->text();
    for (const char *german : {"Drucken", "RTF", "PDF", "E-Mail"})
        EXPECT_TRUE(shownInFile.contains(QLatin1String(german))) << german << " in " << shownInFile.join(u',').toStdString();
    QStringList onBar;
    for (QToolButton *button : Main->ToolBarMain->findChildren<QToolButton *>())
        if (button->defaultAction())
            onBar << button->defaultAction()->text();
    // This button's action is lent by the reports list, so its text shows that lent actions are
    // translated as well.
    EXPECT_TRUE(onBar.contains(QStringLiteral("Neuer Bericht"))) << onBar.join(u',').toStdString();
}

TEST_F(MainActions, HelpOpensTheInstalledFileOrSaysItIsMissing)
{
    StartProgram();
    std::vector<TShellRequest> requests;
    // Takes the place of the real shell, so nothing is opened; returning true reports success to
    // the caller. The handler writes into a local vector and must not outlive this test.
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        requests.push_back(r);
        return true;
    });
    Main->ActionHelpFile->trigger();
    // With the file missing nothing may reach the shell; the user gets the message instead.
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_EQ(Env->Prompts->Messages[0],
              QStringLiteral("The help file \"Tessaly.ntv.chm\" is not installed with this program."));

    // Installed with the program's data.
    const QString help = Env->Path(QStringLiteral("shell/CommonAppData/Tessaly/Tessaly.ntv.chm"));
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A few bytes will do, because the file is handed on by path and its content is not read by
    // the handler.
    file.write("help");
    file.close();
    // The same running program is asked again, so the file has to be looked for at each request
    // and not once at the start.
    Main->ActionHelpFile->trigger();
    // Put back before the next ASSERT, which would leave the test on failure and keep a handler
    // that refers to a destroyed vector.
    SetShellHandler(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TShellRequest::OpenDocument);
    EXPECT_EQ(requests[0].Target, help);
    // Still the one message from the first try: opening the file must not also show it.
    EXPECT_EQ(Env->Prompts->Messages.size(), 1);
}

} // namespace MainActionsTest

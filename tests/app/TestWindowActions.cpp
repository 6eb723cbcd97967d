// The main window's own actions and routes, offscreen: view toggles and
// their settings, preferences and the add-gauge window on copies, the mouse
// wheel, files and folders dragged onto the tree or pasted, live links by
// dropping a batch file on a gauge, and the program's time formats.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/panes/UnitFileListModel.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/dialogs/UnitFormAdvert.h"
#include "app/dialogs/UnitFormLicense.h"
#include "app/dialogs/UnitFormSplash.h"
#include "app/shell/UnitVersionText.h"
#include "controls/misc/mUrlLabel.h"
#include "platform/UnitShellExecute.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/panes/UnitFormLocal.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitFormMain.h"
#include "app/dialogs/UnitFormPreferences.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/shell/UnitStartup.h"
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "controls/UnitMyDrawGrid.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/folders/UnitThreadDirectory.h"
#include "platform/UnitTimeFormats.h"
#include "reports/designer/UnitPageDesigner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QListWidget>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

namespace TestWindowActions {

// Bounds every wait for background work, ten seconds by default. A file operation finishes after
// the call that starts it has returned, so a test waits here for FileOperationRunning() to turn
// false before it looks at the disk or the tree.
bool Settle(const std::function<bool()> &done, int ms = 10000)
{
    return ProcessEventsUntil(done, ms);
}

// Writes a batch whose readings are 10, 20, 30 and so on: with readings = 3 the loop stores 10.0 *
// 1, 10.0 * 2 and 10.0 * 3. The type is narrowed to eight bits, so only 0 to 255 survive
// unchanged.
void SaveBatch(const QString &path, int readings, int batchType = 0)
{
    TBatchItem batch;
    batch.BatchType = static_cast<std::uint8_t>(batchType);
    // The rows must exist before the loop fills them by index.
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, 10.0 * (i + 1));
    }
    // The number of readings is a field of its own beside the row count, so both are set to the
    // same value.
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// A file that cannot be opened gives an empty array, so a caller cannot tell a missing file from
// an empty one, and contains() is then false for either.
QByteArray FileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A connection panel that records what the window asks of it.
class TFakePanel : public QLabel, public IGaugePanelLink
{
public:
    // The drop test expects a connect while the panel reports this value, so it has to be one the
    // window treats as idle.
    int Status = 3;
    // Turned off by the drop test to show that a batch can be linked without a connect following.
    bool Connectable = true;
    // One pair of mode and showErrors for each ConnectGauge call, in call order, so a test can
    // check both the arguments and the number of calls.
    QList<std::pair<int, bool>> Connects;
    int ConnectionStatus() const override { return Status; }
    TThreadGaugeComms *Thread() const override { return nullptr; }
    bool GaugeConnectable() override { return Connectable; }
    void ConnectGauge(int mode, bool showErrors) override { Connects.append({mode, showErrors}); }
    void DisconnectGauge(bool) override {}
};

// Prepares the folders, batch files and locale but does not start the program. A test can
// therefore still change the settings file, the files or the locale, and then calls StartProgram()
// itself.
class Window : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below already build on Data. The names are
        // appended to it directly, so it has to end in a slash.
        TProgramInTheWindowTest::SetUp();
        // A fixed locale keeps formatted text the same on every machine. The time format test
        // replaces it before it starts the program.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // mkpath creates the missing parents too, so this one call makes both A and A/Inner.
        QDir().mkpath(Data + QStringLiteral("A/Inner"));
        QDir().mkpath(Data + QStringLiteral("B"));
        SaveBatch(Data + QStringLiteral("A/in A.tsb"), 2);
        // Type 3 here and type 0 for misc.tsb matter to the live link test: it expects the first
        // to be linked to a gauge and the second to be refused.
        SaveBatch(Data + QStringLiteral("coat.tsb"), 3, 3);
        SaveBatch(Data + QStringLiteral("misc.tsb"), 3, 0);
    }
    // A fatal failure inside Start() leaves this helper at once, before the tree of a window that
    // may not exist is touched.
    void StartProgram()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
    }
    // Gives null for a folder the tree does not show, which the tests use to check that a moved
    // folder is gone. For a node that is found, all ancestors are expanded, because an item below
    // a collapsed parent has no rectangle and At() could not point at it. The node itself is left
    // as it was.
    QTreeWidgetItem *Node(const QString &relative)
    {
        QTreeWidgetItem *node = DataFolderNode(relative);
        for (QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
            p->setExpanded(true);
        return node;
    }
    // The point is in viewport coordinates, as the drop methods receive it. The node must not be
    // null and its parents must be expanded, which Node() takes care of.
    QPoint At(QTreeWidgetItem *node) const { return Main->TreeViewMain->visualItemRect(node).center(); }
};

// Reads the running program's settings in memory, not the file. The name must be a known setting,
// because the result is used without a null check.
bool Setting(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsBoolean();
}

TEST_F(Window, ToggleStatesAndTheAverageCaptionFollowTheSettings)
{
    {
        // The folder is created by hand because the settings are saved before the program has run.
        QDir().mkpath(Root + QStringLiteral("Settings"));
        TSettings saved;
        for (const char *name : {"ShowTimeStamp", "CombineToggle", "Find", "Averaged"})
            saved.GetSetting(QLatin1String(name))->SetAsBoolean(true);
        saved.GetSetting(QStringLiteral("SSPC"))->SetAsBoolean(false);
        saved.GetSetting(QStringLiteral("AveragedCount"))->SetAsInteger(12);
        // Saved before StartProgram(), so the values reach the window by way of loading, as they
        // would after an earlier session.
        saved.SaveToFile(Root + QStringLiteral("Settings/settings.xml"));
    }
    StartProgram();
    EXPECT_TRUE(Main->ActionDateAndTime->isChecked());
    EXPECT_TRUE(Main->ActionCombineLinear->isChecked());
    EXPECT_TRUE(Main->ActionFind->isChecked());
    EXPECT_TRUE(Main->ActionAverage->isChecked());
    EXPECT_FALSE(Main->ActionSSPC->isChecked());
    EXPECT_EQ(Main->ActionAverage->text(), QStringLiteral("Average (12)"));
    EXPECT_TRUE(Pane->PanelSearch->isVisibleTo(Pane)) << "the first showing runs Find once";

    // Average and SSPC exclude each other; both may be off. They act on
    // selected batch files.
    EXPECT_FALSE(Main->ActionSSPC->isEnabled());
    Pane->SelectFile(Data + QStringLiteral("coat.tsb"));
    // The enabled states depend on the selection, so they are refreshed here explicitly rather
    // than left to some later moment.
    Main->UpdateActions();
    ASSERT_TRUE(Main->ActionSSPC->isEnabled());
    // Averaged is on from the saved file, so this single trigger has to change two settings: SSPC
    // goes on and Averaged goes off.
    Main->ActionSSPC->trigger();
    EXPECT_TRUE(Setting("SSPC"));
    EXPECT_FALSE(Setting("Averaged"));
    EXPECT_FALSE(Main->ActionAverage->isChecked());
    Main->ActionAverage->trigger();
    EXPECT_TRUE(Setting("Averaged"));
    EXPECT_FALSE(Setting("SSPC"));
    EXPECT_FALSE(Main->ActionSSPC->isChecked());
    // Triggering the action that is already on switches it off and does not bring SSPC back, which
    // gives the state with both off.
    Main->ActionAverage->trigger();
    EXPECT_FALSE(Setting("Averaged"));
    EXPECT_FALSE(Setting("SSPC"));

    // A count chosen while Average is off changes the caption only.
    Q_EMIT Main->PopupMenuAverage->aboutToShow();
    QAction *twenty = nullptr;
    for (QAction *item : Main->PopupMenuAverage->actions()) {
        // The saved count is 12, so the item carrying 12 must be checked and the others must not.
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 12) << item->text().toStdString();
        if (item->data().toInt() == 20)
            twenty = item;
    }
    ASSERT_TRUE(twenty);
    twenty->trigger();
    EXPECT_EQ(Main->ActionAverage->text(), QStringLiteral("Average (20)"));
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger(), 20);
    EXPECT_FALSE(Setting("Averaged"));

    // Find while the batch viewer fills the window: written, panel hidden.
    Main->SetBrowsePanelsVisible(false);
    EXPECT_FALSE(Main->BrowsePanelsVisible());
    EXPECT_FALSE(Main->ActionPreferences->isEnabled());
    // Find starts on, so two triggers take the setting to off and back to on. The setting
    // therefore ends true while the search panel stays hidden, because the browse panels are
    // hidden.
    Main->ActionFind->trigger();
    Main->ActionFind->trigger();
    EXPECT_TRUE(Setting("Find"));
    EXPECT_FALSE(Pane->PanelSearch->isVisibleTo(Pane));
    Main->SetBrowsePanelsVisible(true);
    EXPECT_TRUE(Main->ActionPreferences->isEnabled());

    // Every change was written at once.
    TSettings written;
    // Loaded into a separate object, so the checks see what is on disk and not the values the
    // program holds in memory.
    written.LoadFromFile(Root + QStringLiteral("Settings/settings.xml"));
    EXPECT_EQ(written.GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger(), 20);
    EXPECT_FALSE(written.GetSetting(QStringLiteral("Averaged"))->GetAsBoolean());
}

TEST_F(Window, PreferencesWorkOnCopiesAndRestartTheMonitors)
{
    StartProgram();
    const QString reportTags = Root + QStringLiteral("Settings/report_tags.xml");
    // Stands in for the user and makes the same edits at both openings. Its first check, that
    // preview images are ticked, also tests the cancel: had the first opening changed the real
    // settings, the box would be clear at the second.
    Env->Prompts->OnShowModal = [](QDialog &dialog) {
        // A cast to a reference throws if some other dialog comes up, so the test cannot edit the
        // wrong one unnoticed.
        auto &preferences = dynamic_cast<TFormPreferences &>(dialog);
        preferences.FormShow();
        EXPECT_TRUE(preferences.CheckBoxPreviewImages->isChecked());
        preferences.RadioButtonViewRight->setChecked(true);
        preferences.CheckBoxPreviewImages->setChecked(false);
        // Moves the control states into the dialog's own copies. Whether they reach the program
        // then depends on the modal result alone.
        EXPECT_TRUE(preferences.StoreControls());
    };
    // One result is queued, for the first opening. The second finds none, and the checks after it
    // expect it to count as OK.
    Env->Prompts->ModalResults = {QDialog::Rejected};
    Main->ActionPreferences->trigger();
    EXPECT_FALSE(Setting("LocalOfficeView"));
    EXPECT_TRUE(Setting("PreviewImages"));
    // The tag serves as a marker for the saved lists: absent after the cancel, present after OK.
    EXPECT_FALSE(FileText(reportTags).contains("DUCTLIMITB"));
    ASSERT_TRUE(Main->MobileDetect() && Main->BlueToothMonitor()) << "cancel left the monitors stopped";
    EXPECT_TRUE(Main->MobileDetect()->Started());

    Main->ActionPreferences->trigger();
    EXPECT_EQ(Env->Prompts->Dialogs, (QStringList{QStringLiteral("FormPreferences"), QStringLiteral("FormPreferences")}));
    EXPECT_TRUE(Setting("LocalOfficeView"));
    EXPECT_FALSE(Setting("PreviewImages"));
    TSettings written;
    written.LoadFromFile(Root + QStringLiteral("Settings/settings.xml"));
    EXPECT_TRUE(written.GetSetting(QStringLiteral("LocalOfficeView"))->GetAsBoolean());
    EXPECT_TRUE(FileText(reportTags).contains("DUCTLIMITB")) << "the tag lists are saved on OK";
    EXPECT_TRUE(Pane->HeaderControlLocal->isVisibleTo(Pane)) << "the file pane took the new view";
    ASSERT_TRUE(Main->MobileDetect() && Main->BlueToothMonitor());
    EXPECT_TRUE(Main->BlueToothMonitor()->Started());
}

TEST_F(Window, AddGaugeAppliesWhatTheWindowReturns)
{
    StartProgram();
    AddGauge(QStringLiteral("First"), QStringLiteral("VOSTREL_HOLLY"), 1);
    AddGauge(QStringLiteral("Second"), QStringLiteral("VOSTREL_HOLLY"), 2);
    ASSERT_EQ(Main->GaugesNode->childCount(), 2);
    // Runs at both openings and asserts two gauges each time, so a cancelled edit that leaked into
    // the real list would show up at the second. It removes First at index 0 and appends Third,
    // which then stands at index 1 behind Second.
    auto edit = [](QDialog &dialog) {
        auto &wizard = dynamic_cast<TFormAddGaugeWizard &>(dialog);
        ASSERT_EQ(wizard.CurrentGauges.Count(), 2);
        wizard.CurrentGauges.Delete(0);
        TGaugeItem *added = wizard.CurrentGauges.Add();
        added->Description = QStringLiteral("Third");
        added->GaugeTypeID = QStringLiteral("VOSTREL_HOLLY");
    };
    // Cancelled: nothing changes.
    Env->Prompts->OnShowModal = edit;
    Env->Prompts->ModalResults = {QDialog::Rejected};
    Main->ActionAddGauge->trigger();
    ASSERT_EQ(Main->GaugesNode->childCount(), 2);
    EXPECT_EQ(Main->GaugesNode->child(0)->text(0), QStringLiteral("First"));

    // The selected gauge is the one the edit removes, so the window has to cope with its current
    // node disappearing and move the selection to the new gauge.
    Main->TreeViewMain->setCurrentItem(Main->GaugesNode->child(0));
    Main->ActionAddGauge->trigger();
    ASSERT_EQ(Main->GaugesNode->childCount(), 2);
    EXPECT_EQ(Main->GaugesNode->child(0)->text(0), QStringLiteral("Second"));
    EXPECT_EQ(Main->GaugesNode->child(1)->text(0), QStringLiteral("Third"));
    EXPECT_EQ(Main->TreeViewMain->currentItem(), Main->GaugesNode->child(1)) << "the new gauge is selected";
    {
        // The gauge list is shared, so it is read under its lock. The block releases the lock
        // before the test goes on to the file and the monitors.
        std::lock_guard lock(GaugeList().LockObject());
        ASSERT_EQ(GaugeList().Count(), 2);
        TGaugeItem *third = GaugeList().GetItem(1);
        // The ids in use were 1 and 2. The new gauge gets 3 although the list holds two entries
        // again and id 1 has become free.
        EXPECT_EQ(third->GaugeID, 3);
        EXPECT_TRUE(third->CommsForm);
        EXPECT_EQ(third->TreeNode, Main->GaugesNode->child(1));
        EXPECT_EQ(Main->DockedForm(), third->CommsForm);
    }
    const QByteArray saved = FileText(Root + QStringLiteral("Settings/gauges.xml"));
    EXPECT_FALSE(saved.contains("First"));
    EXPECT_TRUE(saved.contains("Third"));
    ASSERT_TRUE(Main->MobileDetect());
    EXPECT_TRUE(Main->MobileDetect()->Started());
}

TEST_F(Window, WheelGoesToTheListGridOrScrollBoxUnderTheMouse)
{
    // Sixty files named f00 to f59, padded to two digits, make the list long enough to scroll.
    for (int i = 0; i < 60; ++i)
        SaveBatch(Data + QStringLiteral("f%1.tsb").arg(i, 2, 10, QLatin1Char('0')), 1);
    StartProgram();
    // With the focus on the tree, a list that scrolls shows that the widget under the mouse
    // decides and not the focus.
    Main->TreeViewMain->setFocus();
    QScrollBar *list = Pane->ListViewLocal->verticalScrollBar();
    ASSERT_GT(list->maximum(), 6);
    // The expected step is three rows in the scroll bar's own unit. Per item that is 3; per pixel
    // it is three row heights, so rows 20 pixels high would give 60.
    const int rows = Pane->ListViewLocal->verticalScrollMode() == QAbstractItemView::ScrollPerItem
        ? 3
        : 3 * Pane->ListViewLocal->visualRect(Pane->Model->index(0, 0)).height();
    list->setValue(0);
    EXPECT_TRUE(Main->FormMouseWheel(Pane->ListViewLocal->viewport(), -120));
    EXPECT_EQ(list->value(), rows);
    EXPECT_TRUE(Main->FormMouseWheel(Pane->ListViewLocal->viewport(), 120));
    // The first step up already returns to the top. The second has nowhere to go, yet it still
    // counts as handled and the value stays 0.
    EXPECT_TRUE(Main->FormMouseWheel(Pane->ListViewLocal->viewport(), 120));
    EXPECT_EQ(list->value(), 0);

    // A page designer (a scroll box): by the delta in pixels, within range.
    auto *designer = new TPageDesigner(Main->PanelInfoView);
    auto *page = new QWidget;
    // A page 3000 high in a box 200 high leaves plenty of range, so 500 is a valid position and a
    // step of 120 ends at 380 without meeting a limit.
    page->setFixedSize(300, 3000);
    designer->setWidget(page);
    designer->resize(200, 200);
    designer->show();
    QScrollBar *bar = designer->verticalScrollBar();
    bar->setValue(500);
    EXPECT_TRUE(Main->FormMouseWheel(page, 120));
    EXPECT_EQ(bar->value(), 380);
    // A delta of -12000 exceeds the height of the page, so the position must stop at the maximum.
    EXPECT_TRUE(Main->FormMouseWheel(designer->viewport(), -120 * 100));
    EXPECT_EQ(bar->value(), bar->maximum());
    // A wheel event as the window receives it, the tree keeping the focus.
    bar->setValue(500);
    const QPoint inside(10, 10);
    // The pixel delta is empty and the angle delta is 120, as an ordinary mouse wheel sends for
    // one notch.
    QWheelEvent wheel(inside, page->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &wheel);
    EXPECT_EQ(bar->value(), 380) << "the window's own step, not the scroll area's";

    // A draw grid: three rows, kept between the fixed rows and the last page.
    auto *grid = new TMyDrawGrid(Main->PanelInfoView);
    grid->SetRowCount(50);
    grid->SetFixedRows(1);
    grid->resize(200, 200);
    grid->show();
    EXPECT_TRUE(Main->FormMouseWheel(grid->viewport(), -120));
    // One fixed row makes row 1 the first top row, and three rows further is 4.
    EXPECT_EQ(grid->TopRow(), 4);
    // Thirty steps of three rows are 90, more than the 50 rows there are, so the grid is sure to
    // reach its end. The loop below does the same upwards.
    for (int i = 0; i < 30; ++i)
        Main->FormMouseWheel(grid->viewport(), -120);
    // The last page begins where the remaining rows just fill the grid: with 8 visible rows that
    // would be row 42.
    EXPECT_EQ(grid->TopRow(), 50 - grid->VisibleRowCount());
    for (int i = 0; i < 30; ++i)
        Main->FormMouseWheel(grid->viewport(), 120);
    EXPECT_EQ(grid->TopRow(), 1);

    // The tree is none of these: it keeps its own wheel.
    EXPECT_FALSE(Main->FormMouseWheel(Main->TreeViewMain->viewport(), -120));
    delete designer;
    delete grid;
}

TEST_F(Window, DropEffectsOnTheTree)
{
    StartProgram();
    QString liveType;
    QString deadType;
    {
        std::lock_guard lock(GaugeTypeList().LockObject());
        for (int i = 0; i < GaugeTypeList().Count(); ++i) {
            const TGaugeTypeItem *type = GaugeTypeList().GetItem(i);
            // VOSTREL_HOLLY is added as a gauge of its own below, so it must not be picked as the
            // live or the dead type as well.
            if (type->TypeId == QLatin1String("VOSTREL_HOLLY"))
                continue;
            // The empty check keeps the first match, so later types with the flag do not replace
            // it.
            if (type->HasFlag(GaugeTypeFlags::LiveReadings) && liveType.isEmpty())
                liveType = type->TypeId;
            if (!type->HasFlag(GaugeTypeFlags::LiveReadings) && deadType.isEmpty())
                deadType = type->TypeId;
        }
    }
    ASSERT_FALSE(liveType.isEmpty());
    ASSERT_FALSE(deadType.isEmpty());
    AddGauge(QStringLiteral("Live"), liveType, 1);
    AddGauge(QStringLiteral("Holly"), QStringLiteral("VOSTREL_HOLLY"), 2);
    AddGauge(QStringLiteral("Quiet"), deadType, 3);
    auto gaugeNode = [&](const char *name) {
        for (int i = 0; i < Main->GaugesNode->childCount(); ++i)
            if (Main->GaugesNode->child(i)->text(0) == QLatin1String(name))
                return Main->GaugesNode->child(i);
        // The cast gives both returns of the lambda the same type, which a bare nullptr would not.
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    QTreeWidgetItem *a = Node(QStringLiteral("A"));
    QTreeWidgetItem *inner = Node(QStringLiteral("A/Inner"));
    QTreeWidgetItem *b = Node(QStringLiteral("B"));
    ASSERT_TRUE(a && inner && b);
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QString folderA = Data + QStringLiteral("A");
    const QString coat = Data + QStringLiteral("coat.tsb");
    // The test does not create this file. The effect is worked out while dragging, and the name is
    // enough for these cases.
    const QString climate = Data + QStringLiteral("day.tse");
    // Each row is one drag: the files, the node under the mouse, the keys held and the actions the
    // source offers, with the effect expected from them. IgnoreAction means the drop is refused.
    const struct
    {
        const char *What;
        QStringList Files;
        QTreeWidgetItem *Over;
        Qt::KeyboardModifiers Keys;
        Qt::DropActions Offered;
        Qt::DropAction Effect;
    } cases[] = {
        {"folder onto a sibling, same disk", {folderA}, b, Qt::NoModifier, all, Qt::MoveAction},
        {"with Shift", {folderA}, b, Qt::ShiftModifier, all, Qt::MoveAction},
        {"with Ctrl", {folderA}, b, Qt::ControlModifier, all, Qt::CopyAction},
        {"with Shift and Ctrl", {folderA}, b, Qt::ShiftModifier | Qt::ControlModifier, all, Qt::IgnoreAction},
        {"only copy offered", {folderA}, b, Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
        {"onto its own parent", {folderA}, Main->DataNode, Qt::NoModifier, all, Qt::IgnoreAction},
        {"onto itself", {folderA}, a, Qt::NoModifier, all, Qt::IgnoreAction},
        {"into its own sub-folder", {folderA}, inner, Qt::NoModifier, all, Qt::IgnoreAction},
        {"onto the reports", {folderA}, Main->ReportsNode, Qt::NoModifier, all, Qt::IgnoreAction},
        {"batch onto a live gauge", {coat}, gaugeNode("Live"), Qt::NoModifier, all, Qt::CopyAction},
        {"two batches onto a live gauge", {coat, Data + QStringLiteral("misc.tsb")}, gaugeNode("Live"),
         Qt::NoModifier, all, Qt::IgnoreAction},
        {"climate file onto a live gauge", {climate}, gaugeNode("Live"), Qt::NoModifier, all, Qt::IgnoreAction},
        {"climate file onto the Rowan/3", {climate}, gaugeNode("Holly"), Qt::NoModifier, all, Qt::CopyAction},
        {"batch onto a gauge without live readings", {coat}, gaugeNode("Quiet"), Qt::NoModifier, all,
         Qt::IgnoreAction},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.Over) << c.What;
        // Follows the order of a real drag: enter, ask for the effect, leave. Leaving clears the
        // highlight, so each case starts without traces of the one before.
        Main->DropFileTargetMainEnter(c.Files);
        bool scroll = true;
        const Qt::DropAction effect =
            Main->DropFileTargetMainGetDropEffect(c.Files, c.Keys, At(c.Over), c.Offered, scroll);
        EXPECT_EQ(effect, c.Effect) << c.What;
        // The node under the mouse is highlighted even when the effect is IgnoreAction.
        EXPECT_EQ(Main->DropHighlight(), c.Over) << c.What;
        Main->DropFileTargetMainLeave();
        EXPECT_EQ(Main->DropHighlight(), nullptr);
    }
    // Near the top and bottom edges the tree scrolls.
    bool scroll = false;
    Main->DropFileTargetMainGetDropEffect({folderA}, Qt::NoModifier, QPoint(5, 3), all, scroll);
    EXPECT_TRUE(scroll);
    Main->DropFileTargetMainGetDropEffect({folderA}, Qt::NoModifier,
                                          QPoint(5, Main->TreeViewMain->viewport()->height() - 3), all, scroll);
    EXPECT_TRUE(scroll);
    // scroll is still true from the call before, so this also shows that the method clears the
    // flag away from the edges and does not only set it.
    Main->DropFileTargetMainGetDropEffect({folderA}, Qt::NoModifier, At(b), all, scroll);
    EXPECT_FALSE(scroll);
}

TEST_F(Window, FoldersMovedCopiedAndPastedFollowOnDiskAndInTheTree)
{
    StartProgram();
    QTreeWidgetItem *b = Node(QStringLiteral("B"));
    ASSERT_TRUE(b);
    // Moving A into B.
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    // Only starts the move. The disk and the tree may be checked once the wait below has ended.
    Main->DropFilesOnFolder(b, {Data + QStringLiteral("A")}, Qt::MoveAction);
    ASSERT_TRUE(Settle([&] { return !Main->FileOperationRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/A/in A.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("A")));
    EXPECT_EQ(Node(QStringLiteral("A")), nullptr);
    EXPECT_TRUE(Node(QStringLiteral("B/A")));
    EXPECT_TRUE(Main->FolderWatcher(1)) << "the watchers run again after a drop";

    // Copy B/A and paste it into B, where it lies: a copy beside it.
    Main->TreeViewMain->setCurrentItem(Node(QStringLiteral("B/A")));
    // The nodes are looked up by path again before each step, since the tree changes with every
    // operation and an older pointer may no longer be valid.
    Main->CopyFolderToClipboard();
    EXPECT_EQ(FilesOfMimeData(QApplication::clipboard()->mimeData()), QStringList{Data + QStringLiteral("B/A")});
    Main->TreeViewMain->setCurrentItem(Node(QStringLiteral("B")));
    // The target already holds a folder A, the source itself, so the paste has to find a new name
    // instead of writing over it.
    Main->PasteIntoFolder();
    ASSERT_TRUE(Settle([&] { return !Main->FileOperationRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/Copy of A/in A.tsb")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/A/in A.tsb")));
    EXPECT_TRUE(Node(QStringLiteral("B/Copy of A")));

    // Cut and paste moves, and empties the clipboard.
    Main->TreeViewMain->setCurrentItem(Node(QStringLiteral("B/Copy of A")));
    Main->CutFolderToClipboard();
    // A cut differs from a copy by the effect stored beside the file names, and the paste reads it
    // to choose between moving and copying.
    EXPECT_EQ(PasteEffectOfMimeData(QApplication::clipboard()->mimeData()), Qt::MoveAction);
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    Main->PasteIntoFolder();
    ASSERT_TRUE(Settle([&] { return !Main->FileOperationRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Copy of A/in A.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("B/Copy of A")));
    // After the move the clipboard would name a folder that is no longer there, so a second paste
    // must find nothing.
    EXPECT_TRUE(FilesOfMimeData(QApplication::clipboard()->mimeData()).isEmpty());
    EXPECT_TRUE(Node(QStringLiteral("Copy of A")));
    EXPECT_EQ(Node(QStringLiteral("B/Copy of A")), nullptr);
}

TEST_F(Window, FilePaneSelectionIsCutCopiedAndPastedThroughTheClipboard)
{
    StartProgram();
    QStringList names;
    for (QAction *action : Pane->PopupMenuLocal->actions())
        if (!action->isSeparator())
            names << action->objectName();
    // The order counts as well as the names. Sub-menus appear through the object names of their
    // own actions.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ActionCutFolderFile"), QStringLiteral("ActionCopyFolderFile"),
                                  QStringLiteral("ActionPasteFolderFile"), QStringLiteral("ActionClearMeasurements"),
                                  QStringLiteral("ActionRenameFolderFile"), QStringLiteral("ActionDeleteFolderFile"),
                                  QStringLiteral("ActionImport"), QStringLiteral("ActionImportMobile"),
                                  QStringLiteral("MenuLocalExport"), QStringLiteral("MenuLocalArchive"),
                                  QStringLiteral("MenuLocalCombine"), QStringLiteral("MenuLocalNew")}));
    // Selects whole rows by caption, from the first column to the last, relying on entry i of
    // FileList being row i of the model. The new selection replaces the old one, so an empty list
    // of captions clears it.
    auto select = [&](const QStringList &captions) {
        QItemSelection selection;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            if (captions.contains(TFileListModel::Caption(*Pane->FileList.GetItem(i))))
                selection.select(Pane->Model->index(i, 0), Pane->Model->index(i, Pane->Model->columnCount() - 1));
        Pane->ListViewLocal->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    };
    // One file and one folder together; the caption of coat.tsb has no extension.
    select({QStringLiteral("coat"), QStringLiteral("A")});
    // The argument tells cut from copy: false leaves the sources in place, true marks them to be
    // moved.
    ASSERT_TRUE(Pane->CopySelectionToClipboard(false));
    EXPECT_EQ(PasteEffectOfMimeData(QApplication::clipboard()->mimeData()), Qt::CopyAction);
    Main->TreeViewMain->setCurrentItem(Node(QStringLiteral("B")));
    ASSERT_EQ(Pane->Folder(), Data + QStringLiteral("B/"));
    Main->PasteIntoFilePane();
    ASSERT_TRUE(Settle([&] { return !Main->FileOperationRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/coat.tsb")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/A/in A.tsb")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("coat.tsb")));
    // The two entries are coat and the folder A; B was empty before the paste.
    EXPECT_EQ(Pane->FileList.Count(), 2) << "the pane lists what was pasted";
    EXPECT_TRUE(Node(QStringLiteral("B/A"))) << "the tree follows a pasted folder";

    select({QStringLiteral("coat")});
    ASSERT_TRUE(Pane->CopySelectionToClipboard(true));
    Main->TreeViewMain->setCurrentItem(Node(QStringLiteral("A")));
    Main->PasteIntoFilePane();
    ASSERT_TRUE(Settle([&] { return !Main->FileOperationRunning(); }));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("A/coat.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("B/coat.tsb")));
    select({});
    // With nothing selected the method reports false, for there is nothing to put on the
    // clipboard.
    EXPECT_FALSE(Pane->CopySelectionToClipboard(false));
}

TEST_F(Window, ABatchDroppedOnALiveGaugeIsLinkedAndStartsLiveReadings)
{
    StartProgram();
    QString liveType;
    {
        std::lock_guard lock(GaugeTypeList().LockObject());
        for (int i = 0; i < GaugeTypeList().Count() && liveType.isEmpty(); ++i)
            if (GaugeTypeList().GetItem(i)->HasFlag(GaugeTypeFlags::LiveReadings))
                liveType = GaugeTypeList().GetItem(i)->TypeId;
    }
    QTreeWidgetItem *other = AddGauge(QStringLiteral("Other"), liveType, 1);
    QTreeWidgetItem *live = AddGauge(QStringLiteral("Live"), liveType, 2);
    ASSERT_TRUE(other && live);
    // Both nodes are read from the tree again once the second gauge is in, so neither pointer
    // dates from before that change.
    other = Main->GaugesNode->child(0);
    live = Main->GaugesNode->child(1);
    auto *panel = new TFakePanel;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Links the batch to the other gauge beforehand, so the drop has a link to take away. The
        // name is stored relative to the data folder.
        GaugeList().GetItem(0)->BatchFileName = QStringLiteral("coat.tsb");
        // The gauge's real form is deleted before its pointer is replaced, and from here on the
        // window talks to the recording panel instead.
        delete GaugeList().GetItem(1)->CommsForm;
        GaugeList().GetItem(1)->CommsForm = panel;
    }
    // A batch without standard units is not linked.
    Main->DropFileTargetMainDrop({Data + QStringLiteral("misc.tsb")}, At(live), Qt::CopyAction);
    EXPECT_TRUE(panel->Connects.isEmpty());
    {
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_TRUE(GaugeList().GetItem(1)->BatchFileName.isEmpty());
    }
    // A coating batch is linked, taken from the other gauge, and the idle gauge connects live.
    Main->DropFileTargetMainDrop({Data + QStringLiteral("coat.tsb")}, At(live), Qt::CopyAction);
    // Exactly one connect is recorded, in mode 1 with errors shown. The refused drop before it
    // added none.
    EXPECT_EQ(panel->Connects, (QList<std::pair<int, bool>>{{1, true}}));
    {
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_EQ(GaugeList().GetItem(1)->BatchFileName, QStringLiteral("coat.tsb"));
        EXPECT_TRUE(GaugeList().GetItem(0)->BatchFileName.isEmpty());
    }
    EXPECT_TRUE(FileText(Root + QStringLiteral("Settings/gauges.xml")).contains("coat.tsb"));
    EXPECT_EQ(Main->DropHighlight(), nullptr);
    // The file pane shows the new link.
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    // Stays -1 when the pane does not list the batch, which the assertion below catches before the
    // row is used.
    int row = -1;
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == QLatin1String("coat"))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(Pane->Model->data(Pane->Model->index(row, TFileListModel::ColumnLinkedGauge), Qt::DisplayRole).toString(),
              QStringLiteral("Live"));
    // A gauge that cannot connect now is only linked.
    panel->Connectable = false;
    Main->DropFileTargetMainDrop({Data + QStringLiteral("coat.tsb")}, At(live), Qt::CopyAction);
    // Still the one connect from the earlier drop; the second drop added none.
    EXPECT_EQ(panel->Connects.size(), 1);
    {
        std::lock_guard lock(GaugeList().LockObject());
        // The pointer is cleared under the lock before the panel is deleted, so the list does not
        // keep a pointer to a dead object when the program closes.
        GaugeList().GetItem(1)->CommsForm = nullptr;
    }
    delete panel;
}

TEST_F(Window, FilePaneTimesUseTheLocaleTimeFormat)
{
    // Replaces the German locale from SetUp(), and does so before the start so that the program
    // comes up with these formats.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    StartProgram();
    EXPECT_EQ(TimeFormats().LongTimeFormat, QStringLiteral("h:mm:ss AMPM"));
    // An afternoon time with small minutes and seconds tests several things at once: 15:04:06 must
    // become 3:04:06 PM, with no zero before the hour but one before the minutes and seconds.
    const QDateTime when(QDate(2026, 12, 17), QTime(15, 4, 6));
    QFile file(Data + QStringLiteral("coat.tsb"));
    // The file time can be set only through an open file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    // The pane listed the file when the program started, with its old time, so the list has to be
    // read again.
    Pane->ReloadFileList();
    int row = -1;
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == QLatin1String("coat"))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(Pane->Model->data(Pane->Model->index(row, TFileListModel::ColumnModified), Qt::DisplayRole).toString(),
              QStringLiteral("12/17/26 3:04:06 PM"));
}

// Needs no running program, so it is a plain test outside the fixture and creates the small
// windows directly.
TEST(SmallWindows, SizesVersionTextAndTheDownloadsLink)
{
    TFormSplash splash;
    TFormAbout about;
    TFormAdvert advert;
    TFormLicense license;
    const struct
    {
        QWidget *Form;
        QSize Size;
    } sizes[] = {{&splash, {429, 245}}, {&about, {437, 293}}, {&advert, {540, 352}}, {&license, {453, 279}}};
    for (const auto &c : sizes)
        EXPECT_EQ(c.Form->size(), c.Size) << c.Form->objectName().toStdString();

    // Without a product version text the four fixed numbers stand in.
    EXPECT_EQ(ProductVersionText(QString(), 2, 5, 0, 17), QStringLiteral("2.5.0.17"));
    // A text that is present wins over the numbers and is shown unchanged.
    EXPECT_EQ(ProductVersionText(QStringLiteral("2.5 beta"), 2, 5, 0, 17), QStringLiteral("2.5 beta"));

    // The downloads link opens its page and closes the window.
    std::vector<TShellRequest> requests;
    // Catches the request instead of opening a browser, and returns true to report success. The
    // handler holds a reference to the local list, so it must not stay installed after this test.
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        requests.push_back(r);
        return true;
    });
    advert.show();
    ASSERT_TRUE(advert.isVisible());
    advert.mUrlLabelDownloads->Click();
    // Restored before the checks, because a failing assertion would leave the test early and skip
    // it.
    SetShellHandler(previous);
    EXPECT_FALSE(advert.isVisible());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TShellRequest::OpenUrl);
    EXPECT_EQ(requests[0].Target, QStringLiteral("https://www.vostrel.example/downloads"));
}

} // namespace TestWindowActions

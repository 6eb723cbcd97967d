// A gauge added and downloaded in a real X session, every step a click or a
// key sent through the X server by xdotool: the add-gauge wizard's buttons
// on the first start, Connect on the toolbar, Download in the batch
// list's menu, a new folder in the folder picker; the file pane then lists
// the files. Screenshots of the wizard, the panel and the folder picker.
#include "tests/app/GaugeAppTestSupport.h"
#include "tests/common/X11Drive.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "comms/ports/UnitComPortName.h"
#include "controls/tabs/UnitVostTab2003.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace GaugeAppTest;

namespace GaugesInAWindowTest {

using X11Drive::Screenshot;

// Clicks through the X server, with this file's patience.
bool XdoRun(const QStringList &args)
{
    return X11Drive::Xdo(args, Patience);
}

bool ClickAt(QWidget *w, QPoint local, int button = 1)
{
    return X11Drive::ClickAt(*w, local, button);
}

bool Click(QWidget *w)
{
    return X11Drive::Click(*w);
}

bool Exposed(QWidget &w)
{
    w.raise();
    w.activateWindow();
    return QTest::qWaitForWindowExposed(&w, Patience) && QTest::qWaitFor([&] { return w.isActiveWindow(); }, Patience);
}

// The item scrolled into its view and laid out there: a click at its place
// lands on it.
bool ScrolledIntoView(QTreeWidget &view, QTreeWidgetItem *item)
{
    view.scrollToItem(item);
    return QTest::qWaitFor([&] {
        const QRect place = view.visualItemRect(item);
        return place.isValid() && view.viewport()->rect().contains(place.center());
    }, Patience);
}

// The wizard as a person goes through it.
void PlayWizard(TFormAddGaugeWizard &w)
{
    w.show();
    ASSERT_TRUE(Exposed(w));
    Screenshot(w, "wizard-welcome");
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormAddGaugeWizard::PageConnectionType; }, Patience));
    ASSERT_TRUE(Click(w.RadioSerial));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.RadioSerial->isChecked(); }, Patience));
    Screenshot(w, "wizard-connection-type");
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormAddGaugeWizard::PageGaugeType; }, Patience));
    QTreeWidgetItem *type = nullptr;
    for (int i = 0; i < w.ListViewGaugeTypes->topLevelItemCount(); ++i)
        if (w.ListViewGaugeTypes->topLevelItem(i)->text(0) == QLatin1String("Vostrel Aspen/4"))
            type = w.ListViewGaugeTypes->topLevelItem(i);
    ASSERT_TRUE(type);
    ASSERT_TRUE(ScrolledIntoView(*w.ListViewGaugeTypes, type));
    ASSERT_TRUE(ClickAt(w.ListViewGaugeTypes->viewport(), w.ListViewGaugeTypes->visualItemRect(type).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.button(QWizard::NextButton)->isEnabled(); }, Patience));
    Screenshot(w, "wizard-gauge-type");
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormAddGaugeWizard::PageComPort; }, Patience));
    for (int i = 0; i < w.ComboBoxComPort->count(); ++i)
        if (ComPortNumber(w.ComboBoxComPort->itemText(i)) == 7)
            w.ComboBoxComPort->setCurrentIndex(i);
    Screenshot(w, "wizard-com-port");
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormAddGaugeWizard::PageCompleted; }, Patience));
    Screenshot(w, "wizard-completed");
    ASSERT_TRUE(Click(w.button(QWizard::FinishButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, Patience));
}

// The folder picker: New Folder, a typed name, OK.
void PlayPicker(TFormDownloadBatches &picker)
{
    picker.show();
    ASSERT_TRUE(Exposed(picker));
    ASSERT_TRUE(Click(picker.ButtonNewFolder));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return editor && picker.TreeViewDownload->isAncestorOf(editor);
        },
        Patience))
        << "New Folder started no rename";
    ASSERT_TRUE(XdoRun({"key", "ctrl+a"}));
    ASSERT_TRUE(XdoRun({"type", "--delay", "30", "Survey"}));
    ASSERT_TRUE(XdoRun({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.GetSelectedFolder().endsWith(QStringLiteral("/Survey/")); },
                                Patience));
    Screenshot(picker, "folder-picker");
    ASSERT_TRUE(Click(picker.ButtonOK));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isVisible(); }, Patience));
}

} // namespace GaugesInAWindowTest

using namespace GaugesInAWindowTest;

TEST(GaugesInAWindow, TheWizardThePanelAndADownloadByClicks)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Settings().Clear();
    TGaugeWorld world(true);
    GaugeThreadTest::TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    sim.Locked([](TSimPacketGauge &g) {
        // The wizard stores this type without a rate; the poll tries 9600
        // first and waits long at a rate the gauge does not hear.
        g.Baud = 9600;
        g.Batches = {GaugeThreadTest::Mk4ReadingsBatch(QStringLiteral("Deck 1"), 0x1C, 20),
                     GaugeThreadTest::Mk4ReadingsBatch(QStringLiteral("Hull"), 0x20, 5)};
        return 0;
    });
    world.Env.Prompts->OnShowModal = [](QDialog &dialog) {
        if (auto *wizard = dynamic_cast<TFormAddGaugeWizard *>(&dialog))
            PlayWizard(*wizard);
        else if (auto *picker = dynamic_cast<TFormDownloadBatches *>(&dialog))
            PlayPicker(*picker);
    };
    TTessalyProgram program;
    ASSERT_TRUE(program.Start({}));
    world.Register(); // the start registered the threads with the program's own timings
    TFormMain *main = program.Main();
    main->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, Patience));
    // The first start: the wizard opens by itself and adds the gauge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->GaugesNode && main->GaugesNode->childCount() == 1; }, Patience));
    ASSERT_TRUE(Exposed(*main));
    QTreeWidgetItem *node = main->GaugesNode->child(0);
    EXPECT_EQ(node->text(0), QStringLiteral("Vostrel Aspen/4 COM7"));
    auto *panel = qobject_cast<TFormGaugeComms *>(main->DockedForm());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(main->ActionConnect->isEnabled());
    EXPECT_FALSE(main->ActionDisconnect->isEnabled()) << "nothing to disconnect yet";
    EXPECT_FALSE(main->ActionDownload->isEnabled()) << "no batch listed yet";
    // The toolbar's buttons follow their actions, also after the node's
    // buttons were shown.
    for (QAction *action : {main->ActionConnect, main->ActionDisconnect, main->ActionDownload})
        for (QToolButton *button : main->ToolButtonsOf(action))
            EXPECT_EQ(button->isEnabled(), action->isEnabled()) << action->objectName().toStdString();
    Screenshot(*main, "panel-disconnected");

    // Connect from the toolbar's button of the gauge's node.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->ActionConnect->isEnabled(); }, Patience));
    QToolButton *connectButton = nullptr;
    for (QToolButton *b : main->ToolButtonsOf(main->ActionConnect))
        if (b->isVisible())
            connectButton = b;
    ASSERT_TRUE(connectButton) << "the gauge's node shows Connect on the toolbar";
    ASSERT_TRUE(Click(connectButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->ListViewGauge->topLevelItemCount() == 2; }, Patience))
        << panel->LabelStatusValue->text().toStdString();
    EXPECT_EQ(panel->LabelStatusValue->text(), QStringLiteral("Connected"));
    Screenshot(*main, "panel-batches");

    // Download from the batch list's own menu.
    QTreeWidgetItem *first = panel->ListViewGauge->topLevelItem(0);
    ASSERT_TRUE(ClickAt(panel->ListViewGauge->viewport(), panel->ListViewGauge->visualItemRect(first).center(), 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->PopupMenuGaugeComms->isVisible(); }, Patience));
    ASSERT_TRUE(ClickAt(panel->PopupMenuGaugeComms,
                        panel->PopupMenuGaugeComms->actionGeometry(panel->ActionDownload).center()));
    const QString survey = world.Env.DefaultRoot() + QStringLiteral("Data/Survey/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FilesIn(survey).size() == 2; }, Patience));
    EXPECT_EQ(FilesIn(survey), QStringList({"Deck 1.tsb", "Hull.tsb"}));

    // The settings page of the panel.
    ASSERT_TRUE(ClickAt(panel->VostTabGaugeComms,
                        QPoint(panel->VostTabGaugeComms->TabLeft(1) + panel->VostTabGaugeComms->TabWidth(1) / 2,
                               panel->VostTabGaugeComms->height() / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->NotebookGaugeComms->currentIndex() == 1; }, Patience));
    Screenshot(*main, "panel-settings");

    // The new folder in the tree; its files in the file pane.
    QTreeWidgetItem *folder = main->FindFolderNode(main->GetDataFolder(), survey, main->DataNode);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(ScrolledIntoView(*main->TreeViewMain, folder));
    ASSERT_TRUE(ClickAt(main->TreeViewMain->viewport(), main->TreeViewMain->visualItemRect(folder).center()));
    TFormLocal *pane = program.Local();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->FileList.Count() == 2; }, Patience));
    Screenshot(*main, "file-pane");
    EndsWithin(Patience, "closing the program", [&] { program.Finish(); });
    Settings().AutoSave = false;
    Settings().Clear();
    QLocale::setDefault(QLocale::c());
}

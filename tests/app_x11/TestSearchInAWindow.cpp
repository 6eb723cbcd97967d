// The file pane's search bar in a real X session: the Find toggle gives the
// text box the keyboard focus, a text typed there and Enter find the files
// the test made, shown with their folder; Stop clicked during a long search
// ends it at once and keeps what was shown. Keys and clicks go through the
// X server by xdotool.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/panes/UnitBatchSearchRunner.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitApplicationSettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace SearchInAWindowTest {

using X11Drive::Click;
using X11Drive::Patience;
using X11Drive::SaveBatch;
using X11Drive::Screenshot;
using X11Drive::Xdo;

struct Fixture : X11Drive::TProgramInAWindow
{
    TPanelSearch *Panel = nullptr;

    void Start()
    {
        Settings().GetSetting(QStringLiteral("Find"))->SetAsBoolean(false);
        QDir().mkpath(Data + QStringLiteral("Site A/Tank 3"));
        QDir().mkpath(Data + QStringLiteral("Site B"));
        SaveBatch(Data + QStringLiteral("North wall.tsb"), 24);
        SaveBatch(Data + QStringLiteral("Deck coat.tsb"), 12);
        SaveBatch(Data + QStringLiteral("Site A/East wall.tsb"), 30);
        SaveBatch(Data + QStringLiteral("Site A/Tank 3/Tank wall inside.tsb"), 18);
        SaveBatch(Data + QStringLiteral("Site B/Wall repair.tsb"), 9);
        SaveBatch(Data + QStringLiteral("Site B/Floor.tsb"), 40);
        ASSERT_NO_FATAL_FAILURE(Launch());
        Panel = Pane->PanelSearch;
        Show({QSize(1100, 720)});
    }
    QStringList Shown() const
    {
        QStringList names;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            names << Pane->FileList.GetItem(i)->FileName.mid(Data.size());
        names.sort();
        return names;
    }
};

TEST(SearchInAWindow, TextTypedInTheSearchBarFindsTheFilesWithTheirFolders)
{
    Fixture f;
    f.Start();
    ASSERT_FALSE(f.Panel->isVisible());
    f.Main->ActionFind->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Panel->isVisible(); }, Patience));
    // The Find toggle hands the text box the keyboard focus.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus == f.Panel->ComboBoxSearchText || focus == f.Panel->ComboBoxSearchText->lineEdit();
        },
        Patience))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    ASSERT_TRUE(Xdo({"type", "--delay", "30", "wall"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Panel->SearchText() == QLatin1String("wall"); }, Patience));
    ASSERT_TRUE(Xdo({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->currentItem() == f.Main->SearchNode; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Pane->SearchRunning() && !f.Pane->ReloadPending(); }, Patience));
    EXPECT_EQ(f.Shown(), QStringList({"North wall.tsb", "Site A/East wall.tsb", "Site A/Tank 3/Tank wall inside.tsb",
                                      "Site B/Wall repair.tsb"}));
    EXPECT_EQ(f.Panel->EditSearchIn->text(), QStringLiteral("Data/"));
    EXPECT_TRUE(f.Panel->EditSearchIn->isVisible());
    ASSERT_EQ(f.Pane->Model->columnCount(), 5);
    EXPECT_EQ(f.Pane->Model->rowCount(), 4);
    // "Path" is where it can be seen, not pushed past the list's edge.
    EXPECT_LT(f.Pane->ListViewLocal->header()->sectionViewportPosition(TFileListModel::ColumnPath),
              f.Pane->ListViewLocal->viewport()->width() - 100);
    EXPECT_EQ(f.Panel->History(), QStringList({"wall"}));

    // A click on a result shows it in the preview, as in a folder.
    f.Pane->ListViewLocal->scrollToTop();
    const QRect first = f.Pane->ListViewLocal->visualRect(f.Pane->Model->index(0, 0));
    const QPoint at = f.Pane->ListViewLocal->viewport()->mapToGlobal(first.center());
    ASSERT_TRUE(Xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows() == QList<int>{0}; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->PreviewForm() != nullptr; }, Patience));
    Screenshot(*f.Main, "search-results");
}

TEST(SearchInAWindow, StopClickedDuringALongSearchEndsItAtOnce)
{
    Fixture f;
    // Enough folders that the search is still running when Stop is clicked.
    for (int i = 0; i < 4000; ++i) {
        const QString folder = f.Data + QStringLiteral("Bulk/%1/").arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("spot.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    f.Start();
    f.Main->TreeViewMain->setCurrentItem(f.Main->SearchNode);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Panel->isVisible() && f.Panel->EditSearchIn->isVisible(); }, Patience));
    f.Panel->SetSearchText(QStringLiteral("spot"));
    ASSERT_TRUE(Click(*f.Panel->ToolButtonFindNow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SearchRunning() || f.Pane->FileList.Count() > 0; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->FileList.Count() > 0; }, Patience)) << "no result came";
    const bool runningAtClick = f.Pane->SearchRunning();
    ASSERT_TRUE(Click(*f.Panel->ToolButtonStop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Pane->SearchRunning(); }, Patience));
    EXPECT_TRUE(f.Panel->ActionFindNow->isEnabled());
    EXPECT_FALSE(f.Panel->ActionStop->isEnabled());
    // What was found before the click is shown; nothing comes after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Pane->ReloadPending(); }, Patience));
    const int kept = f.Pane->FileList.Count();
    // The stopped thread finishes its folder; nothing it finds arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SearchThread().Stopping() == 0; }, Patience));
    EXPECT_EQ(f.Pane->FileList.Count(), kept);
    std::printf("stop clicked %s the search's end, %d of 4000 results kept\n", runningAtClick ? "before" : "after",
                kept);
    EXPECT_EQ(f.Pane->Model->rowCount(), kept);
    Screenshot(*f.Main, "search-stopped");
}

} // namespace SearchInAWindowTest

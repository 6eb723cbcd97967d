// The main window's toolbar in a real X session: each kind of tree node,
// clicked through the X server, shows its own buttons at the three sizes,
// every one of them whole on screen within the bar, in one row of one
// height. Screenshots of the bar for each node and size go to
// TESSALY_SCREENSHOTS.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "controls/themes/UnitThemeServices.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <mutex>

namespace ToolbarInAWindowTest {

using X11Drive::ClickAt;
using X11Drive::Patience;

// The bar alone, as the X server shows it.
void ShotOfBar(const QToolBar &bar, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QPoint at = bar.mapToGlobal(QPoint(0, 0));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), bar.width(), bar.height())
        .save(dir + u'/' + name + QStringLiteral(".png"));
}

TEST(ToolbarInAWindow, EachKindOfNodeShowsItsButtonsAtTheThreeSizes)
{
    X11Drive::TProgramInAWindow program;
    QDir().mkpath(program.Data + QStringLiteral("Site A"));
    ASSERT_NO_FATAL_FAILURE(program.Launch());
    TFormMain &main = *program.Main;
    // One gauge of a kind that downloads on request.
    QString typeId;
    {
        std::lock_guard lock(GaugeTypeList().LockObject());
        for (int i = 0; i < GaugeTypeList().Count() && typeId.isEmpty(); ++i)
            if (GaugeTypeList().GetItem(i)->HasFlag(GaugeTypeFlags::TwoWayDownload))
                typeId = GaugeTypeList().GetItem(i)->TypeId;
    }
    ASSERT_FALSE(typeId.isEmpty());
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeList().Add();
        gauge->GaugeID = 1;
        gauge->Description = QStringLiteral("Rowan on the deck");
        gauge->GaugeTypeID = typeId;
    }
    SaveGauges();
    main.LoadGaugesAndTree();

    ASSERT_NO_FATAL_FAILURE(program.Show({QSize(1200, 700), false}));
    ASSERT_EQ(main.GaugesNode->childCount(), 1);
    main.GaugesNode->setExpanded(true);

    const struct
    {
        const char *Name;
        QTreeWidgetItem *Node;
        const char *Expected; // one button the node must show
    } nodes[] = {
        {"root", main.RootNode, "ActionChangeStorageDirectory"},
        {"my-gauges", main.GaugesNode, "ActionConnectGauges"},
        {"gauge", main.GaugesNode->child(0), "ActionDownload"},
        {"reports", main.ReportsNode, "ActionNewReport"},
        {"search", main.SearchNode, "ActionFind"},
        {"data", main.DataNode, "ActionNew"},
    };
    // The three image sizes: "SmallButtons", else medium with visual themes, else large.
    const struct
    {
        const char *Name;
        bool Small;
        bool Themes;
        QSize Icon;
    } sizes[] = {
        {"normal", false, true, QSize(32, 24)},
        {"large", false, false, QSize(32, 32)},
        {"small", true, true, QSize(24, 24)},
    };
    for (const auto &size : sizes) {
        Settings().GetSetting(QStringLiteral("SmallButtons"))->SetAsBoolean(size.Small);
        ThemeServices().SetThemesEnabled(size.Themes);
        main.ApplyToolbarImages();
        const int icon = main.ToolBarMain->iconSize().height();
        EXPECT_EQ(main.ToolBarMain->iconSize(), size.Icon);
        for (const auto &n : nodes) {
            SCOPED_TRACE(std::string(n.Name) + " " + size.Name);
            main.TreeViewMain->scrollToItem(n.Node);
            const QRect r = main.TreeViewMain->visualItemRect(n.Node);
            ASSERT_TRUE(ClickAt(*main.TreeViewMain->viewport(), QPoint(r.left() + 20, r.center().y())));
            ASSERT_TRUE(QTest::qWaitFor([&] { return main.TreeViewMain->currentItem() == n.Node; }, Patience));
            const QList<QAction *> shown = main.VisibleToolActions();
            QStringList names;
            for (QAction *action : shown)
                names << action->objectName();
            ASSERT_TRUE(names.contains(QLatin1String(n.Expected))) << names.join(u' ').toStdString();
            // Every button of the node is on screen, across the bar's width,
            // and as tall as the images need.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (QAction *action : shown) {
                        if (action->isSeparator())
                            continue;
                        const QList<QToolButton *> buttons = main.ToolButtonsOf(action);
                        if (buttons.isEmpty() || !buttons.first()->isVisible())
                            return false;
                    }
                    return true;
                },
                Patience));
            // Where the first button stands; the window's own buttons and
            // those its panes lend all stand so.
            int firstHeight = -1;
            int firstTop = -1;
            for (QAction *action : shown)
                if (!action->isSeparator()) {
                    QToolButton *first = main.ToolButtonsOf(action).first();
                    firstHeight = first->height();
                    firstTop = first->mapTo(main.ToolBarMain, QPoint(0, 0)).y();
                    break;
                }
            for (QAction *action : shown) {
                if (action->isSeparator())
                    continue;
                QToolButton *button = main.ToolButtonsOf(action).first();
                const QRect inBar(button->mapTo(main.ToolBarMain, QPoint(0, 0)), button->size());
                EXPECT_TRUE(inBar.left() >= 0 && inBar.right() < main.ToolBarMain->width())
                    << action->objectName().toStdString() << " at " << inBar.x() << "," << inBar.y() << " "
                    << inBar.width() << "x" << inBar.height() << " in " << main.ToolBarMain->width() << "x"
                    << main.ToolBarMain->height();
                EXPECT_GE(button->height(), icon) << action->objectName().toStdString();
                // Whole within the bar's height, all in one row of one height.
                EXPECT_TRUE(inBar.top() >= 0 && inBar.bottom() < main.ToolBarMain->height())
                    << action->objectName().toStdString() << " at y " << inBar.y() << ", " << inBar.height()
                    << " high in a bar " << main.ToolBarMain->height() << " high";
                EXPECT_EQ(inBar.height(), firstHeight) << action->objectName().toStdString();
                EXPECT_EQ(inBar.y(), firstTop) << action->objectName().toStdString();
            }
            QCoreApplication::processEvents();
            ShotOfBar(*main.ToolBarMain,
                      QStringLiteral("toolbar-%1-%2").arg(QLatin1String(n.Name), QLatin1String(size.Name)));
        }
    }
    ThemeServices().ResetThemesEnabled();
}

} // namespace ToolbarInAWindowTest

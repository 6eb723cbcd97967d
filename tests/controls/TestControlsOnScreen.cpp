// Pictures of the XP-style tool bar, the tab strip and the checked combo's
// open list in a real X window, with real clicks on the list. Runs only
// under X (xvfb-run) with TESSALY_SHOTS_DIR set, for example:
//   TESSALY_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a \
//     build/tests/controls/tessaly_controls_tests --gtest_filter='ControlsOnScreen.*'
#include "controls/actionbars/WinXPActnCtrls.h"
#include "controls/bars/UnitVostCoolBar.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "controls/combos/UnitActionCombos.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

namespace TestControlsOnScreen {

// An unset variable gives an empty string, which OnX() takes as a reason to skip the test.
QString ShotsDir()
{
    return qEnvironmentVariable("TESSALY_SHOTS_DIR");
}

// Both conditions are needed: xdotool and the grab of the whole screen need an X server, and the
// pictures need a directory to go to. An offscreen run fails the first test even when the
// directory is set.
bool OnX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !ShotsDir().isEmpty();
}

// Runs the event loop for at least 200 ms (10 rounds of 20 ms). Clicks made by XClick() come back
// through the X server at some later moment, so a single processEvents() could return before they
// have arrived.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

// Window id 0 means the whole screen, so a list that opens in its own top-level window is in the
// picture too. Callers crop the result with global coordinates, so these must equal image pixels:
// a device pixel ratio of 1 and a primary screen at the origin.
QImage Screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Returns false when xdotool cannot be started, needs more than 5 seconds or exits with an error.
// True says only that the click was sent; the widgets react to it once Settle() has run the event
// loop.
bool XClick(const QPoint &global)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                        QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

TEST(ControlsOnScreen, XpToolBarTabStripAndCheckedComboList)
{
    if (!OnX())
        GTEST_SKIP() << "needs X and TESSALY_SHOTS_DIR";
    // QImage::save() does not create directories, so the path has to exist before the first
    // picture.
    QDir().mkpath(ShotsDir());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controls"));
    window.setGeometry(20, 20, 520, 360);
    QFont f(QStringLiteral("Liberation Sans"));
    // A size in pixels keeps the text the same height whatever DPI the X server reports.
    f.setPixelSize(12);
    window.setFont(f);

    // A cool bar with an XP-style menu bar and tool bar.
    auto *cool = new TVostCoolBar(&window);
    cool->setGeometry(0, 0, 520, 60);
    cool->SetShowGripper(false);
    cool->SetFixedOrder(true);
    cool->SetEdgeInner(TEdgeStyle::esNone);
    cool->SetEdgeOuter(TEdgeStyle::esNone);
    cool->SetAutoSize(true);
    TActionManager manager;
    manager.SetStyleName(QStringLiteral("Windows XP Style"));
    auto *menu = new TActionMainMenuBar(&manager);
    QAction file(QStringLiteral("&File")), view(QStringLiteral("&View")), help(QStringLiteral("&Help"));
    for (QAction *a : {&file, &view, &help})
        menu->Items().Add(a);
    menu->RecreateControls();
    auto *tools = new TActionToolBar(&manager);
    QAction open(QStringLiteral("Open")), save(QStringLiteral("Save")), print(QStringLiteral("Print")),
        zoom(QStringLiteral("Zoom")), zoom100(QStringLiteral("100%"));
    print.setEnabled(false);
    TCustomListAction units;
    units.Items = {{QStringLiteral("Metric (µm)"), -1, int(clWindowText)}, {QStringLiteral("Imperial (mils)"), -1, int(clBlue)}};
    units.SetItemIndex(0);
    for (QAction *a : {&open, &save, &print})
        tools->Items().Add(a);
    // Add() returns the new item, so 100% becomes a child of Zoom and not a button beside it.
    tools->Items().Add(&zoom)->Add(&zoom100);
    tools->Items().Add(&units);
    tools->RecreateControls();
    TVostCoolBand *b0 = cool->Bands().Add();
    b0->SetControl(menu);
    b0->SetMinHeight(22);
    TVostCoolBand *b1 = cool->Bands().Add();
    b1->SetControl(tools);
    b1->SetMinHeight(26);

    auto *tabs = new TVostTab2003(&window);
    tabs->setGeometry(10, 100, 400, 20);
    tabs->SetTabs({QStringLiteral("Header"), QStringLiteral("Image"), QStringLiteral("Analysis"),
                   QStringLiteral("Reports")});
    tabs->SetTabIndex(2);

    auto *combo = new TAEGCheckedCombo(&window);
    combo->setGeometry(10, 150, 200, 21);
    combo->SetItems({QStringLiteral("Search in filename"), QStringLiteral("Search in notes"),
                     QStringLiteral("Search in tags"), QStringLiteral("Search in probe serial"),
                     QStringLiteral("Search in gauge serial"), QStringLiteral("Search in measure type"),
                     QStringLiteral("Search in batch type"), QStringLiteral("Search in units"),
                     QStringLiteral("Search in description"), QStringLiteral("Search in calibration method")});

    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // The hasFocus() check on the combo further down can hold only in the active window.
    window.activateWindow();
    Settle();
    // The hot look is set by code, so no pointer has to rest on the buttons. Index 1 is the second
    // entry, Save here and View in the menu bar.
    tools->Controls(1)->SetHot(true);
    menu->Controls(1)->SetHot(true);
    Settle();
    const QRect toolArea(window.mapToGlobal(QPoint(0, 0)), QSize(520, 70));
    EXPECT_TRUE(Screen().copy(toolArea).save(ShotsDir() + QStringLiteral("/xp-toolbar.png")));
    // The strip covers x 10 to 410 and y 100 to 120, so this area leaves a margin of 10 pixels at
    // the sides and 5 above and below.
    const QRect tabArea(window.mapToGlobal(QPoint(0, 95)), QSize(420, 30));
    EXPECT_TRUE(Screen().copy(tabArea).save(ShotsDir() + QStringLiteral("/tab-strip.png")));

    // Open the list with a real click on the box, tick two items with real
    // clicks on their check boxes: the list stays open, the box keeps the focus.
    ASSERT_TRUE(XClick(combo->mapToGlobal(QPoint(20, 10))));
    Settle();
    // Fatal on failure, because the popup is used right after this.
    ASSERT_TRUE(combo->DroppedDown());
    TAEGPopupGrid *popup = combo->Popup();
    for (int i : {2, 5}) {
        // The item's rectangle is in viewport coordinates, so the mapping goes through viewport()
        // and not the popup itself, whose frame would shift the point. Four pixels from the left
        // edge is on the check box.
        const QRect r = popup->visualItemRect(popup->item(i));
        ASSERT_TRUE(XClick(popup->viewport()->mapToGlobal(QPoint(r.left() + 4, r.center().y()))));
        Settle();
    }
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_TRUE(combo->GetChecked(2));
    EXPECT_TRUE(combo->GetChecked(5));
    // With two items ticked the box shows this one word instead of their texts.
    EXPECT_EQ(combo->Text(), QStringLiteral("Multiple"));
    // Joining the popup's frame to the area around the box keeps the whole list in the picture,
    // whatever its size. It has to be taken before the next click closes the list.
    const QRect listArea = QRect(combo->mapToGlobal(QPoint(-10, -10)), QSize(320, 200)) | popup->frameGeometry();
    EXPECT_TRUE(Screen().copy(listArea.adjusted(0, 0, 10, 10)).save(ShotsDir() + QStringLiteral("/checked-combo.png")));

    // A real click elsewhere closes the list.
    ASSERT_TRUE(XClick(window.mapToGlobal(QPoint(400, 300))));
    Settle();
    EXPECT_FALSE(combo->DroppedDown());
}

} // namespace TestControlsOnScreen

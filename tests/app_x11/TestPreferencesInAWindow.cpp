// The preferences dialog in a real X session, opened from the main window's
// File menu by clicks: a page picked in its tree, a check box clicked, a
// number typed over, OK clicked; the main window then works with the new
// settings (small toolbar buttons at once, the number of standard
// deviations). Keys and clicks go through the X server by xdotool.
#include "tests/common/X11Drive.h"

#include "app/dialogs/UnitFormPreferences.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/settings/UnitApplicationSettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace PreferencesInAWindowTest {

using X11Drive::Click;
using X11Drive::ClickAt;
using X11Drive::Patience;
using X11Drive::Screenshot;
using X11Drive::Xdo;

constexpr int InterfacePage = 2;
constexpr int AnalysisPage = 7;

// Clicks the page's node in the dialog's tree and waits for its page.
bool ClickPage(TFormPreferences &prefs, int index)
{
    QTreeWidgetItem *node = prefs.TreeViewPreferences->topLevelItem(0)->child(index);
    const QRect r = prefs.TreeViewPreferences->visualItemRect(node);
    return ClickAt(*prefs.TreeViewPreferences->viewport(), QPoint(r.left() + 20, r.center().y())) &&
           QTest::qWaitFor(
               [&] {
                   return prefs.PageControlPreferences->isVisible() &&
                          prefs.PageControlPreferences->currentIndex() == index;
               },
               Patience);
}

// The user's part while the dialog shows: small buttons on, five standard
// deviations typed over the three, OK.
void PlayPreferences(TFormPreferences &prefs)
{
    prefs.show(); // where the program runs its own modal loop
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prefs, Patience));
    prefs.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.isActiveWindow(); }, Patience));

    ASSERT_TRUE(ClickPage(prefs, InterfacePage));
    ASSERT_FALSE(prefs.CheckBoxSmallButtons->isChecked());
    ASSERT_TRUE(ClickAt(*prefs.CheckBoxSmallButtons, QPoint(8, prefs.CheckBoxSmallButtons->height() / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.CheckBoxSmallButtons->isChecked(); }, Patience));
    Screenshot(prefs, "preferences-interface");

    ASSERT_TRUE(ClickPage(prefs, AnalysisPage));
    QLineEdit *sdev = prefs.EditNumberOfSdev->Edit();
    ASSERT_EQ(sdev->text(), QStringLiteral("3"));
    ASSERT_TRUE(Click(*sdev));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sdev->hasFocus(); }, Patience));
    ASSERT_TRUE(Xdo({"key", "ctrl+a", "BackSpace", "type", "5"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sdev->text() == QLatin1String("5"); }, Patience));
    Screenshot(prefs, "preferences-analysis");

    ASSERT_TRUE(Click(*prefs.ButtonOK));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prefs.isVisible(); }, Patience)) << "OK closes the dialog";
}

TEST(PreferencesInAWindow, AClickedCheckBoxAndATypedNumberReachTheMainWindowOnOK)
{
    X11Drive::TProgramInAWindow f;
    ASSERT_NO_FATAL_FAILURE(f.Start({QSize(1100, 760)}));
    TFormMain &main = *f.Main;
    TFormPreferences &prefs = *f.Program->Preferences();
    ASSERT_FALSE(Settings().GetSetting(QStringLiteral("SmallButtons"))->GetAsBoolean());
    ASSERT_EQ(Settings().GetSetting(QStringLiteral("NumberOfSdev"))->GetAsInteger(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.ToolBarMain->iconSize().width() == 32; }, Patience));

    bool shown = false;
    f.Env.Prompts->OnShowModal = [&](QDialog &dialog) {
        if (&dialog != &prefs)
            return;
        shown = true;
        PlayPreferences(prefs);
    };
    f.Env.Prompts->Dialogs.clear();
    QMenu *file = main.findChild<QMenu *>(QStringLiteral("MenuFile"));
    ASSERT_TRUE(file);
    QMenuBar *bar = main.menuBar();
    ASSERT_TRUE(ClickAt(*bar, bar->actionGeometry(file->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, Patience));
    ASSERT_TRUE(ClickAt(*file, file->actionGeometry(main.ActionPreferences).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && !prefs.isVisible(); }, Patience));
    ASSERT_FALSE(HasFatalFailure()) << "the dialog was not played through";
    EXPECT_EQ(f.Env.Prompts->Dialogs, QStringList{prefs.objectName()});

    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("SmallButtons"))->GetAsBoolean());
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("NumberOfSdev"))->GetAsInteger(), 5);
    // The toolbar takes the small images at once, not at the next start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.ToolBarMain->iconSize().width() == 24; }, Patience))
        << main.ToolBarMain->iconSize().width();
    Screenshot(main, "preferences-applied");
}

} // namespace PreferencesInAWindowTest

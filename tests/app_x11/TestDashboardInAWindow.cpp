// The gauges dashboard in a real X session: a tile is selected by a click
// sent through the X server, the details and statistics follow, and the
// warned gauge's tile blinks. Screenshot of the dashboard.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/gauges/UnitFormRowanMonitor.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "platform/UnitDateTime.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitPageItemClimate.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

namespace DashboardInAWindowTest {

// Milliseconds that a wait may last before its assertion fails. A wait returns as soon as its
// condition holds, so only a failing run spends them in full.
constexpr int DashPatience = 20000;

// Saves a coating batch with one reading a minute, from 10:00. The microns and the high limit are
// divided by 1000 on the way in, so 150 is stored as 0.150. The row index serves as the minute,
// which keeps a list to 60 readings at most.
void DashSaveBatch(const QString &path, const QString &description, const QList<double> &microns, double high)
{
    TBatchItem b;
    b.Name = QFileInfo(path).completeBaseName();
    b.Description = description;
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.TimeStampedReadings = true;
    b.SetRowCount(int(microns.size()));
    for (int i = 0; i < microns.size(); ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns[i] / 1000.0);
        b.SetTimeStamp(i, EncodeDateTime(2026, 12, 17, 10, i, 0, 0));
    }
    // Counted after the loop, when each row has its type and value.
    b.Readings = b.CountedReadings();
    b.SetHighLimit(high / 1000.0);
    b.SetHighLimitApplied(true);
    b.SaveToFile(path);
}

} // namespace DashboardInAWindowTest

using namespace DashboardInAWindowTest;

TEST(DashboardInAWindow, AClickedTileShowsItsGaugeAndStatistics)
{
    // The test compares displayed text, so the locale is fixed here instead of taken from the
    // machine; the last line puts the C locale back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TAppEnvironment env(false);
    Settings().AutoSave = false;
    Settings().Clear();
    const QString data = env.Path(QStringLiteral("Data/"));
    QDir().mkpath(data);
    // Deck ends at 150, above its limit of 130, and must warn. Hull has the same limit but peaks
    // at 100, so none of its readings is over.
    DashSaveBatch(data + QStringLiteral("Deck.tsb"), QStringLiteral("Deck"), {100, 110, 150}, 130);
    DashSaveBatch(data + QStringLiteral("Hull.tsb"), QStringLiteral("Hull"), {90, 95, 100, 98}, 130);
    SetGaugesFileName(env.Path(QStringLiteral("gauges.xml")));
    {
        // One lock covers both the look-up and the registration. The list outlives this test, so
        // the types are registered only if an earlier test has not done it.
        std::lock_guard lock(GaugeTypeList().LockObject());
        if (!GaugeTypeList().Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
            RegisterAllGaugeTypes(GaugeTypeList());
    }
    std::int32_t deck = 0;
    {
        // Held while the list is built and released at the end of the block, before the form
        // starts to work with the gauges.
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().Clear();
        GaugeList().DataFolder = data;
        // Two gauges linked to a batch file and two without one; the last has no location either.
        const struct
        {
            const char *Name, *Type, *Linked, *Location;
        } gauges[] = {{"Aspen on deck", "VOSTREL_ASPEN_MK4", "Deck.tsb", "Deck, bay 2"},
                      {"Aspen in hull", "VOSTREL_ASPEN_MK4", "Hull.tsb", "Hull"},
                      {"Rowan climate", "VOSTREL_HOLLY", "", "Tank 4"},
                      {"Hazel profile", "VOSTREL_HAZEL", "", ""}};
        for (const auto &g : gauges) {
            TGaugeItem *item = GaugeList().Add();
            item->GaugeID = GaugeList().NextGaugeID();
            item->Description = QLatin1String(g.Name);
            item->GaugeTypeID = QLatin1String(g.Type);
            item->BatchFileName = QLatin1String(g.Linked);
            item->Location = QLatin1String(g.Location);
            item->GaugeType = 0;
            // Keeps the ID of the first gauge only, the one on deck. Zero stands for "not set
            // yet", so this relies on IDs that are not zero.
            if (!deck)
                deck = item->GaugeID;
        }
    }
    {
        // The inner block destroys the form before the gauges and settings it uses are cleared.
        TFormRowanMonitor form;
        form.resize(1000, 760);
        form.show();
        // No main window docks the form here, so the test makes the pane calls itself; PaneHidden
        // below is the counterpart, after which no monitor may be left.
        form.PaneShown();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, DashPatience));
        // The monitor reads the deck's file: its last reading (150) is past 130.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(GaugeList().LockObject());
                return GaugeList().FindByGaugeID(deck)->Warning;
            },
            DashPatience));
        TPageItemClimate *tile = form.Tiles().front();
        // The deck was added first, so its tile is expected in front. Checked before the click,
        // since the later steps mean nothing on another gauge's tile.
        ASSERT_EQ(tile->GaugeKey, deck);
        TPage &page = form.PageEditorMain->Page();
        // The tile's place is kept in millimetres on the page; the click needs it in pixels of the
        // editor.
        const QRect r = page.MmRectToPixels(tile->Left(), tile->Top(), tile->Width(), tile->Height()).ToQRect();
        ASSERT_TRUE(X11Drive::ClickAt(*form.PageEditorMain, r.center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.SelectedGaugeID == deck; }, DashPatience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StringGridStats->isVisible(); }, DashPatience));
        // 150 is found only in the deck's file, so this text also proves that the statistics
        // belong to the clicked gauge.
        EXPECT_EQ(form.StringGridStats->item(1, 1)->text(), QString::fromUtf8("150 µm"));
        EXPECT_TRUE(tile->Selected());
        // The warning blinks: shown in one phase of the timer.
        page.FlashPhase = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.FlashPhase; }, DashPatience));
        X11Drive::Screenshot(form, "dashboard");
        form.PaneHidden();
        EXPECT_EQ(form.MonitorCount(), 0);
    }
    std::lock_guard lock(GaugeList().LockObject());
    GaugeList().Clear();
    Settings().Clear();
    QLocale::setDefault(QLocale::c());
}

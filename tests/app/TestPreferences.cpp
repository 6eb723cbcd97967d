// The preferences through the main window's action: every setting the
// dialog edits goes into "settings.xml" and shows again when the dialog
// reopens; the tag lists go to their files; the 80/20 preset, the unit list,
// the tag frames and the checks of OK.
#include "tests/app/TestAppEnvironment.h"

#include "app/dialogs/UnitColorBox.h"
#include "app/dialogs/UnitFormMiscUnit.h"
#include "app/dialogs/UnitFormPreferences.h"
#include "app/dialogs/UnitFormTagEntry.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "controls/buttons/UnitVostXpButton.h"
#include "core/batch/UnitBatchTags.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitCommaText.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace TestPreferencesImpl {

// How a row of the table is set through its control and read back.
struct TRow
{
    // Name of the setting, passed to GetSetting both on the written file and on the program's own
    // settings.
    const char *Key;
    // Object name of the widget, by which SetControl and ControlValue look it up in the dialog.
    const char *Control;
    // Its type has to be the one ControlValue returns for that kind of control: a number for
    // boxes, a bool for buttons, a string for line edits. A line edit row with the number 7
    // instead of the text "7" would not compare equal.
    QVariant Set;    // what the control is given
    // The type matters as much as the value, because StoredValue picks the getter by it.
    QVariant Stored; // what "settings.xml" then holds (Bool, Int, Double or String)
};

// Gives a control a value the way the user would leave it.
void SetControl(TFormPreferences &dialog, const char *name, const QVariant &value)
{
    QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name));
    // A fatal assertion leaves just this function, so the calling loop goes on with the next row
    // and one missing control does not hide the others.
    ASSERT_TRUE(w) << name;
    // The first cast that fits decides. A class derived from another kind in this chain has to be
    // asked before its base, and ControlValue must keep the same order, or a value would be set
    // one way and read back another.
    if (auto *color = qobject_cast<TColorBox *>(w))
        color->SetSelected(value.toInt());
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setCurrentIndex(value.toInt());
    else if (auto *radio = qobject_cast<QRadioButton *>(w))
        radio->setChecked(value.toBool());
    else if (auto *check = qobject_cast<QCheckBox *>(w))
        check->setChecked(value.toBool());
    else if (auto *spin = qobject_cast<TDigitUpDown *>(w))
        spin->setValue(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(value.toString());
    else
        FAIL() << name << " is of no kind the table knows";
}

// Counterpart of SetControl. A missing or unknown control gives an invalid QVariant, which equals
// no row's Set value, so the comparison after reopening fails instead of passing by accident.
QVariant ControlValue(TFormPreferences &dialog, const char *name)
{
    QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name));
    if (!w)
        return {};
    if (auto *color = qobject_cast<TColorBox *>(w))
        return color->Selected();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentIndex();
    if (auto *radio = qobject_cast<QRadioButton *>(w))
        return radio->isChecked();
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->isChecked();
    if (auto *spin = qobject_cast<TDigitUpDown *>(w))
        return spin->value();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return {};
}

QVariant StoredValue(TSettings &settings, const char *key, const QVariant &like)
{
    TSettingsItem *item = settings.GetSetting(QLatin1String(key));
    if (item->IsUnset())
        return {};
    switch (like.typeId()) {
    case QMetaType::Bool: return item->GetAsBoolean();
    case QMetaType::Int: return item->GetAsInteger();
    case QMetaType::Double: return item->GetAsFloat();
    default: return item->GetAsString();
    }
}

QByteArray FileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the whole program in a test environment, one fresh start per test. Settings() is shared by
// the whole process, so it is cleared on both sides of a test; the tests compare it with what
// Written() reads from the file.
class Preferences : public ::testing::Test
{
protected:
    // The order counts: the locale and the empty settings come first, then the environment, then
    // the program that runs in it. The German locale writes decimals with a comma, so a test that
    // types "12.5" and expects 0.125 also shows that the dialog reads a dot whatever the default
    // locale is.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>();
        Root = Env->DefaultRoot();
        Program = std::make_unique<TTessalyProgram>();
        // A fatal failure here skips the test body, but TearDown still runs; Program is already
        // set by then, so its Finish call has an object to work on.
        ASSERT_TRUE(Program->Start({}));
        // Start returning is not enough: the tests wait until this setting turns true while events
        // are processed, with 10000 as the limit of the wait.
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, 10000));
        Main = Program->Main();
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
        // Dialogs recorded during startup are dropped, so a test can compare the list with exactly
        // the dialogs it opened itself.
        Env->Prompts->Dialogs.clear();
    }
    // Takes things down in reverse: the program finishes and is destroyed while its environment
    // still exists, and the shared settings are cleared after that, so the next test does not
    // inherit values from this one.
    void TearDown() override
    {
        Program->Finish();
        Program.reset();
        Env.reset();
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Opens the preferences through the window's action; `play` acts in the
    // dialog (nested windows reach `nested`). The window sees the result the
    // dialog's own buttons gave.
    void Open(const std::function<void(TFormPreferences &)> &play,
              const std::function<void(QDialog &)> &nested = nullptr)
    {
        // Runs for every modal dialog shown while the action is handled. The cast tells the
        // preferences from windows opened out of them; other dialogs go to `nested`, or are passed
        // over when none was given.
        Env->Prompts->OnShowModal = [this, play, nested](QDialog &dialog) {
            if (auto *prefs = qobject_cast<TFormPreferences *>(&dialog)) {
                // Starts from Rejected, so if `play` presses no button, or a fatal assertion ends
                // it early, the window sees a cancelled dialog and not an accidental OK.
                prefs->setResult(QDialog::Rejected);
                // Called by hand because the hook takes the place of really showing the dialog;
                // `play` needs the controls already filled from the settings.
                prefs->FormShow();
                play(*prefs);
                // Goes to the front, ahead of results that may still be queued, so that this
                // dialog's own outcome is the next one handed out.
                Env->Prompts->ModalResults.push_front(prefs->result());
            } else if (nested) {
                nested(dialog);
            }
        };
        // Triggering is synchronous, so `play` has run when this returns. A disabled action would
        // do nothing and the checks inside `play` would be skipped silently; comparing the
        // recorded dialogs, as the round trip test does, catches that.
        Main->ActionPreferences->trigger();
        // The hook holds callables that refer to local variables of the test, so it must not
        // outlive this call.
        Env->Prompts->OnShowModal = nullptr;
    }
    // Loads the file into a new object on each call, so the result shows what is on disk at that
    // moment and not what the program holds in memory. Call it again after another OK; an earlier
    // result does not follow the file.
    std::unique_ptr<TSettings> Written()
    {
        auto written = std::make_unique<TSettings>();
        written->LoadFromFile(Root + QStringLiteral("Settings/settings.xml"));
        return written;
    }

    // Declared before Program, so that even without TearDown the members would be destroyed in the
    // right order, program first.
    std::unique_ptr<TAppEnvironment> Env;
    std::unique_ptr<TTessalyProgram> Program;
    // Borrowed from Program and valid until TearDown resets it.
    TFormMain *Main = nullptr;
    // Ends with a separator, since the tests append "Settings/..." to it directly.
    QString Root;
};

} // namespace TestPreferencesImpl

using namespace TestPreferencesImpl;

// Every setting of the dialog: set through its control, OK, read from
// "settings.xml", the dialog reopened shows it unchanged. The rule type is
// left at Custom here (its preset overrides the rule values; tested below).
TEST_F(Preferences, EverySettingRoundTripsThroughTheFile)
{
    // Set and Stored differ where the dialog converts. Percent edits store a fraction, so "75"
    // becomes 0.75; the spot edits turn the text "7" into the number 7; the temperature box stores
    // the unit's number and not its position, so entry 1 becomes 6. "SmallButtons" is the negation
    // of the current value, which keeps the row a real change whatever the program starts with. A
    // new row needs a value that the dialog does not show at first.
    const TRow rows[] = {
        {"ReportUnits", "ComboBoxReportUnits", 1, 1},
        {"ThumbnailQuality", "ComboBoxThumbnailQuality", 2, 2},
        {"EmailReportFormat", "ComboBoxEmailReportFormat", 1, 1},
        {"AutoOpenPDF", "CheckBoxOpenPDF", false, false},
        {"AutoOpenExcel", "CheckBoxOpenExcel", false, false},
        {"AutoOpenCSV", "CheckBoxOpenCSV", false, false},
        {"AutoOpenRTF", "CheckBoxOpenRTF", false, false},
        {"ExportAsWorkBook", "CheckBoxExportAsWorkBook", false, false},
        {"PreviewOle", "CheckBoxPreviewOle", false, false},
        {"PreviewPDF", "CheckBoxPreviewPDF", false, false},
        {"PreviewImages", "CheckBoxPreviewImages", false, false},
        {"SmallButtons", "CheckBoxSmallButtons", !Settings().GetSetting("SmallButtons")->GetAsBoolean(),
         !Settings().GetSetting("SmallButtons")->GetAsBoolean()},
        {"LocalOfficeView", "RadioButtonViewRight", true, true},
        {"ConstantScan", "CheckBoxConstantScan", true, true},
        {"BatchUnits", "ComboBoxBatchUnits", 3, 3},
        {"BatchUnitsTemp", "ComboBoxBatchUnitsTemp", 1, 6},
        {"UseNominal", "CheckBoxUseNominal", true, true},
        {"CanModTags", "CheckBoxCanModTags", true, true},
        {"NumberOfSdev", "EditNumberOfSdev", 5, 5},
        {"PerSpot", "EditPerSpot", QStringLiteral("7"), 7},
        {"SpotCount", "EditSpotCount", QStringLiteral("9"), 9},
        {"8020PercentOfLimitEnable", "CheckBoxPercentOfLimit", false, false},
        {"8020PercentOfLow", "EditPercentOfLimit", QStringLiteral("75"), 0.75},
        {"8020PercentOfLimitWhich", "ComboBoxPercentOfLimit", 0, 0},
        {"8020PercentOfValuesEnable", "CheckBoxPercentOfValues", false, false},
        {"8020PercentOfValuesBeforeFail", "EditPercentOfValuesBeforeFail", QStringLiteral("15"), 0.15},
        {"8020PercentOfValuesWhich", "ComboBoxPercentOfValuesBelowLimit", 0, 0},
        {"8020MultipleOfNominalEnable", "CheckBoxMultipleOfNominal", false, false},
        {"8020MultipleOfNominal", "EditMultipleOfNominal", 7, 7},
        {"8020MeanAboveNominalEnable", "CheckBoxMeanAboveNominal", false, false},
        {"AnalysisHistogramBarColor", "ColorBoxHistogramBar", 0x0000FF, 0x0000FF},
        {"AnalysisHistogram3D", "CheckBoxHistogram3D", true, true},
        {"AnalysisHistogramGrid", "CheckBoxHistogramGrid", true, true},
        {"AnalysisHistogramMarkFrame", "CheckBoxHistogramMarkFrame", true, true},
        {"AnalysisHistogramLegend", "CheckBoxHistogramLegend", true, true},
        {"AnalysisLogNormalPointColor", "ColorBoxLogNormalPointColour", 0x123456, 0x123456},
        {"AnalysisLogNormal3D", "CheckBoxLogNormal3D", true, true},
        {"AnalysisLogNormalGrid", "CheckBoxLogNormalGrid", true, true},
        {"AnalysisLogNormalLegend", "CheckBoxLogNormalLegend", true, true},
        {"AnalysisLogNormalPercentages", "CheckBoxLogNormalPercentage", true, true},
        {"AnalysisRunChartType", "ComboBoxChartType", 1, 1},
        {"AnalysisRunChart3D", "CheckBoxRunChart3D", true, true},
        {"AnalysisRunChartGrid", "CheckBoxRunChartGrid", true, true},
        {"AnalysisRunChartLegend", "CheckBoxRunChartLegend", true, true},
        {"AnalysisRunChartColour", "CheckBoxRunChartColour", false, false},
        {"AnalysisRunChartMean", "CheckBoxRunChartMean", true, true},
        {"AnalysisRunChartShowAllBatches", "CheckBoxRunChartShowAllBatches", true, true},
        {"AnalysisPie3D", "CheckBoxPie3D", true, true},
        {"AnalysisPieLegend", "CheckBoxPieLegend", false, false},
        {"AnalysisPieCircle", "CheckBoxPieCircle", true, true},
        {"AnalysisPieColour", "CheckBoxPieColour", false, false},
        {"AnalysisPieLabels", "CheckBoxPieLabels", false, false},
    };
    // Each row's value differs from what the dialog shows first, so a row
    // that is not written back fails.
    Open([&](TFormPreferences &dialog) {
        for (const TRow &row : rows) {
            // Adds the setting's name to a failure, which would otherwise point at the same line
            // for the whole table.
            SCOPED_TRACE(row.Key);
            EXPECT_NE(ControlValue(dialog, row.Control), row.Set);
            SetControl(dialog, row.Control, row.Set);
        }
        // Out of order and with a blank entry, to see OK sort the list and drop the blank. It is
        // assigned to the dialog's list directly; the test of the miscellaneous units goes through
        // the buttons.
        dialog.MiscUnits = {QStringLiteral("zeta (z)"), QStringLiteral("  "), QStringLiteral("Alpha (a)")};
        dialog.ButtonOK->click();
    });
    // Exactly one dialog was recorded, which also proves that the action reached the hook and the
    // loop above really ran.
    ASSERT_EQ(Env->Prompts->Dialogs, QStringList{QStringLiteral("FormPreferences")});

    auto written = Written();
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Key);
        const QVariant stored = StoredValue(*written, row.Key, row.Stored);
        // Fractions come from a division by 100 and a trip through text, so they are compared with
        // a tolerance; the other types must match exactly.
        if (row.Stored.typeId() == QMetaType::Double)
            EXPECT_NEAR(stored.toDouble(), row.Stored.toDouble(), 1e-12);
        else
            EXPECT_EQ(stored, row.Stored);
        // OK has to update the settings in memory as well as the file, otherwise the running
        // program would keep the old values until its next start.
        EXPECT_EQ(StoredValue(Settings(), row.Key, row.Stored), stored) << "the program's settings took the copy";
    }
    // The blank entry is gone, the rest is sorted, and names containing spaces are quoted in the
    // comma text.
    EXPECT_EQ(written->GetSetting("MiscBatchUnits")->GetAsString(), QStringLiteral("\"Alpha (a)\",\"zeta (z)\""));
    // No row sets this one. It follows from the "LocalOfficeView" row, which moves the layout from
    // the bottom to the right.
    EXPECT_TRUE(written->GetSetting("AnalysisVerticalView")->GetAsBoolean()) << "the layout changed to the right";

    // The second showing is a new fill from the settings, so it checks the way back: 0.75 has to
    // show as "75" and unit 6 as entry 1.
    Open([&](TFormPreferences &dialog) {
        for (const TRow &row : rows) {
            SCOPED_TRACE(row.Key);
            EXPECT_EQ(ControlValue(dialog, row.Control), row.Set);
        }
        EXPECT_EQ(dialog.MiscUnits, (QStringList{QStringLiteral("Alpha (a)"), QStringLiteral("zeta (z)")}));
        ASSERT_EQ(dialog.ListViewMiscUnits->topLevelItemCount(), 2);
        EXPECT_EQ(dialog.ListViewMiscUnits->topLevelItem(1)->text(0), QStringLiteral("zeta (z)"));
        dialog.ButtonCancel->click();
    });
    // Both are checked after one OK and one Cancel, so they have to be running whichever way the
    // dialog was left. The pointers are tested first because either object may be absent.
    EXPECT_TRUE(Main->MobileDetect() && Main->MobileDetect()->Started());
    EXPECT_TRUE(Main->BlueToothMonitor() && Main->BlueToothMonitor()->Started());
}

// The percent edits show "%.0f" of the stored fraction, halves away from
// zero: 0.8 shows "80", 12.5 typed is kept as 0.125 and shows "13"; a text
// that is no number is kept as 0.
TEST_F(Preferences, PercentsShowRoundedAndStoreFractions)
{
    Open([](TFormPreferences &dialog) {
        EXPECT_EQ(dialog.EditPercentOfLimit->text(), QStringLiteral("80"));
        EXPECT_EQ(dialog.EditPercentOfValuesBeforeFail->text(), QStringLiteral("20"));
        dialog.EditPercentOfLimit->setText(QStringLiteral("12.5"));
        // Unlike the spot count edits, this field accepts a text without a number; OK goes through
        // and the fraction becomes 0.
        dialog.EditPercentOfValuesBeforeFail->setText(QStringLiteral("many"));
        dialog.ButtonOK->click();
    });
    EXPECT_DOUBLE_EQ(Written()->GetSetting("8020PercentOfLow")->GetAsFloat(), 0.125);
    EXPECT_DOUBLE_EQ(Written()->GetSetting("8020PercentOfValuesBeforeFail")->GetAsFloat(), 0.0);
    Open([](TFormPreferences &dialog) {
        // 0.125 times 100 is exactly 12.5, a true half. The usual C formatting with "%.0f" rounds
        // halves to even and would give "12", so this case tells the two roundings apart.
        EXPECT_EQ(dialog.EditPercentOfLimit->text(), QStringLiteral("13"));
        dialog.ButtonCancel->click();
    });
}

// A spot count that is no whole number stops OK with the conversion
// message: the dialog stays, nothing reaches the program's settings.
TEST_F(Preferences, SpotCountThatIsNoWholeNumberKeepsTheDialogOpen)
{
    const int before = Settings().GetSetting("PerSpot")->GetAsInteger();
    Open([](TFormPreferences &dialog) {
        // A valid change made next to the invalid one. "AutoOpenPDF" still being true at the end
        // shows that a failed OK takes over nothing, not even the fields that were fine.
        dialog.CheckBoxOpenPDF->setChecked(false);
        dialog.EditPerSpot->setText(QStringLiteral("2.5"));
        dialog.ButtonOK->click();
        // The result is still the Rejected that Open set before playing, so the click did not
        // close the dialog as accepted.
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    });
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_EQ(Env->Prompts->Messages.front(), QStringLiteral("'2.5' is not a valid integer value"));
    EXPECT_EQ(Settings().GetSetting("PerSpot")->GetAsInteger(), before);
    EXPECT_TRUE(Settings().GetSetting("AutoOpenPDF")->GetAsBoolean());
    // The refused OK ends as a cancelled dialog, and the monitor has to run after that too.
    EXPECT_TRUE(Main->BlueToothMonitor() && Main->BlueToothMonitor()->Started()) << "monitors restarted";
}

// "IMO PSPC": both percent rules on at 90 % and 10 % of the nominal, the
// other two off, every rule control disabled, the rule type stored in the
// copy at once; "Custom" enables them again with the preset's values.
TEST_F(Preferences, ImoPresetAndBackToCustom)
{
    Open([](TFormPreferences &dialog) {
        EXPECT_TRUE(dialog.SpeedButtonCustom->isChecked());
        EXPECT_TRUE(dialog.EditPercentOfLimit->isEnabled());
        dialog.SpeedButtonIMO->click();
        // Read before OK: the button writes the rule type into the dialog's copy at once, while
        // the program's own settings wait for OK.
        EXPECT_EQ(dialog.SettingsCopy.GetSetting("8020RuleType")->GetAsInteger(), 1);
        EXPECT_TRUE(dialog.CheckBoxPercentOfLimit->isChecked());
        EXPECT_TRUE(dialog.CheckBoxPercentOfValues->isChecked());
        EXPECT_FALSE(dialog.CheckBoxMultipleOfNominal->isChecked());
        EXPECT_FALSE(dialog.CheckBoxMeanAboveNominal->isChecked());
        EXPECT_EQ(dialog.EditPercentOfLimit->text(), QStringLiteral("90"));
        EXPECT_EQ(dialog.EditPercentOfValuesBeforeFail->text(), QStringLiteral("10"));
        EXPECT_EQ(dialog.ComboBoxPercentOfLimit->currentIndex(), 0);
        EXPECT_EQ(dialog.ComboBoxPercentOfValuesBelowLimit->currentIndex(), 0);
        // The element type is spelled out because the members are of different widget classes and
        // share only the base QWidget.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 dialog.CheckBoxPercentOfLimit, dialog.CheckBoxPercentOfValues, dialog.CheckBoxMultipleOfNominal,
                 dialog.CheckBoxMeanAboveNominal, dialog.EditPercentOfLimit, dialog.EditPercentOfValuesBeforeFail,
                 dialog.ComboBoxPercentOfLimit, dialog.ComboBoxPercentOfValuesBelowLimit,
                 dialog.EditMultipleOfNominal})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        dialog.ButtonOK->click();
    });
    auto written = Written();
    EXPECT_EQ(written->GetSetting("8020RuleType")->GetAsInteger(), 1);
    // The preset's values are stored along with the rule type, 90 as 0.9 and 10 as 0.1, so code
    // reading the settings finds them without knowing the preset.
    EXPECT_DOUBLE_EQ(written->GetSetting("8020PercentOfLow")->GetAsFloat(), 0.9);
    EXPECT_DOUBLE_EQ(written->GetSetting("8020PercentOfValuesBeforeFail")->GetAsFloat(), 0.1);
    EXPECT_EQ(written->GetSetting("8020PercentOfLimitWhich")->GetAsInteger(), 0);
    EXPECT_FALSE(written->GetSetting("8020MeanAboveNominalEnable")->GetAsBoolean());

    // The preset is recognised again from the stored rule type, and its controls are disabled
    // without a click.
    Open([](TFormPreferences &dialog) {
        EXPECT_TRUE(dialog.SpeedButtonIMO->isChecked());
        EXPECT_FALSE(dialog.EditPercentOfLimit->isEnabled());
        dialog.SpeedButtonCustom->click();
        EXPECT_EQ(dialog.SettingsCopy.GetSetting("8020RuleType")->GetAsInteger(), 0);
        EXPECT_TRUE(dialog.EditPercentOfLimit->isEnabled());
        EXPECT_TRUE(dialog.EditMultipleOfNominal->isEnabled());
        // Going back to Custom does not bring back the 80 from before the preset; the edits merely
        // become usable with the preset's 90 in them.
        EXPECT_EQ(dialog.EditPercentOfLimit->text(), QStringLiteral("90"));
        EXPECT_FALSE(dialog.CheckBoxMultipleOfNominal->isChecked());
        dialog.ButtonOK->click();
    });
    EXPECT_EQ(Written()->GetSetting("8020RuleType")->GetAsInteger(), 0);
    EXPECT_DOUBLE_EQ(Written()->GetSetting("8020PercentOfLow")->GetAsFloat(), 0.9);
}

// The layout left as it was leaves "AnalysisVerticalView" alone, whatever
// it holds; a change sets it to the new layout.
TEST_F(Preferences, VerticalViewFollowsOnlyAChangedLayout)
{
    // Deliberately at odds with the bottom layout shown below. Had OK written the layout each
    // time, this would turn false; that it stays true proves an unchanged layout is left alone.
    Settings().GetSetting("AnalysisVerticalView")->SetAsBoolean(true);
    Open([](TFormPreferences &dialog) {
        EXPECT_TRUE(dialog.RadioButtonViewBottom->isChecked());
        dialog.ButtonOK->click();
    });
    EXPECT_TRUE(Written()->GetSetting("AnalysisVerticalView")->GetAsBoolean());
    EXPECT_FALSE(Written()->GetSetting("LocalOfficeView")->GetAsBoolean());
    Open([](TFormPreferences &dialog) {
        // A click on the picture checks its button.
        QTest::mouseClick(dialog.ImageViewRight, Qt::LeftButton);
        EXPECT_TRUE(dialog.RadioButtonViewRight->isChecked());
        dialog.ButtonOK->click();
    });
    // "AnalysisVerticalView" was already true before this change, so it would prove nothing here;
    // the move back to the bottom below is what shows it being rewritten.
    EXPECT_TRUE(Written()->GetSetting("LocalOfficeView")->GetAsBoolean());
    Open([](TFormPreferences &dialog) {
        dialog.RadioButtonViewBottom->setChecked(true);
        dialog.ButtonOK->click();
    });
    EXPECT_FALSE(Written()->GetSetting("AnalysisVerticalView")->GetAsBoolean());
}

// Add, Modify (and a double click), Remove through the unit dialog; Modify
// and Remove only with a unit selected; blank names dropped and the rest
// sorted on OK.
TEST_F(Preferences, MiscellaneousUnitsAreAddedModifiedAndRemoved)
{
    // Texts for the unit dialog, one taken per opening by the second lambda. Both lambdas hold it
    // by reference, so the first can refill it halfway.
    QStringList typed = {QStringLiteral("Bushels (bu)"), QStringLiteral("   "), QStringLiteral("acres (ac)")};
    Open(
        [&](TFormPreferences &dialog) {
            const int before = int(dialog.MiscUnits.size());
            dialog.ListViewMiscUnits->clearSelection();
            EXPECT_FALSE(dialog.ActionModifyMiscUnit->isEnabled());
            EXPECT_FALSE(dialog.ActionRemoveMiscUnit->isEnabled());
            dialog.ButtonAddMiscUnit->click();
            // The click runs the unit dialog to its end before returning, so the new unit can be
            // checked right away.
            ASSERT_EQ(dialog.MiscUnits.size(), before + 1);
            EXPECT_EQ(dialog.MiscUnits.back(), QStringLiteral("Bushels (bu)"));
            EXPECT_EQ(dialog.ListViewMiscUnits->currentItem()->text(0), QStringLiteral("Bushels (bu)"));
            EXPECT_TRUE(dialog.ActionRemoveMiscUnit->isEnabled());
            dialog.ButtonAddMiscUnit->click(); // blank
            dialog.ButtonAddMiscUnit->click();
            // The blank name counts too: it stays in the list while the dialog is open and is
            // dropped on OK.
            ASSERT_EQ(dialog.MiscUnits.size(), before + 3);
            // The first unit of the list changed by a double click.
            QTreeWidgetItem *first = dialog.ListViewMiscUnits->topLevelItem(0);
            // Needs at least one unit in the list from the start. With none, item 0 would be the
            // "Bushels (bu)" just added, and the later check for that name would fail.
            dialog.ListViewMiscUnits->setCurrentItem(first);
            typed = {QStringLiteral("Zebras (zb)")};
            // The signal is emitted directly, so the test does not depend on where the item is
            // drawn.
            Q_EMIT dialog.ListViewMiscUnits->itemDoubleClicked(first, 0);
            EXPECT_EQ(dialog.MiscUnits.front(), QStringLiteral("Zebras (zb)"));
            // The last one removed without a question.
            dialog.ListViewMiscUnits->setCurrentItem(dialog.ListViewMiscUnits->topLevelItem(before + 2));
            dialog.ButtonRemoveMiscUnit->click();
            EXPECT_EQ(dialog.MiscUnits.size(), before + 2);
            EXPECT_FALSE(dialog.MiscUnits.contains(QStringLiteral("acres (ac)")));
            dialog.ButtonOK->click();
        },
        [&](QDialog &nested) {
            // A cast to a reference throws when another kind of dialog turns up, so an unexpected
            // window cannot go unnoticed.
            auto &unit = dynamic_cast<TFormMiscUnit &>(nested);
            if (!typed.isEmpty())
                unit.EditUnit->setText(typed.takeFirst());
        });
    EXPECT_TRUE(Env->Prompts->Messages.isEmpty());
    const QStringList units =
        CommaTextToList(Written()->GetSetting("MiscBatchUnits")->GetAsString());
    ASSERT_FALSE(units.isEmpty());
    EXPECT_TRUE(units.contains(QStringLiteral("Bushels (bu)")));
    EXPECT_TRUE(units.contains(QStringLiteral("Zebras (zb)")));
    for (const QString &u : units)
        EXPECT_FALSE(u.trimmed().isEmpty());
    // Sorts a copy by the lower-case names in the order of the locale and expects no change. A
    // plain comparison would put capitals before small letters.
    QStringList sorted = units;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0; });
    EXPECT_EQ(units, sorted);
}

// The two tag frames: report value names keep only the letters A-Z in
// upper case however the rename ends, default tags keep any name; a
// delete asks once and No keeps the tag; both lists reach their files.
TEST_F(Preferences, TagFramesEditBothListsAndTheirFiles)
{
    // Used up in order: the first delete question gets No, the second Yes.
    Env->Prompts->Answers = {QMessageBox::No, QMessageBox::Yes};
    Open(
        [](TFormPreferences &dialog) {
            TFormTagEntry &values = *dialog.FormTagEntryReportValues;
            TFormTagEntry &tags = *dialog.FormTagEntryDefaultTags;
            EXPECT_TRUE(values.UpperCase());
            EXPECT_FALSE(tags.UpperCase());
            ASSERT_GE(values.Tags.Count(), 2) << "the report value defaults";
            // Also the index of the tag about to be added, because new tags go to the end.
            const int count = values.Tags.Count();
            // Added and renamed by typing, the rename ended with Enter.
            values.SpeedButtonAddCustomTag->OnClick(values.SpeedButtonAddCustomTag);
            ASSERT_EQ(values.Tags.Count(), count + 1);
            // Adding starts the rename of the new tag by itself; RenameIndex names the row being
            // edited and is -1 when there is none.
            ASSERT_EQ(values.RenameIndex, count);
            values.EditRenameTag->setText(QStringLiteral("duct limit 2"));
            QTest::keyClick(values.EditRenameTag, Qt::Key_Return);
            EXPECT_EQ(values.RenameIndex, -1);
            // The space and the digit are filtered out and the letters raised: "duct limit 2"
            // becomes "DUCTLIMIT".
            EXPECT_EQ(values.Tags.GetItem(count)->Tag, QStringLiteral("DUCTLIMIT"));
            // Set before the second rename, so finding "75" under "MAXDFT" in the file later shows
            // that a value stays with its tag when the name changes.
            values.Rows[std::size_t(count)].Value->setText(QStringLiteral("75"));
            // A rename ended by a click on another name is filtered the same.
            values.StartRename(count);
            values.EditRenameTag->setText(QStringLiteral("max-dft 3"));
            // One click does two things: it ends the rename of the new tag, keeping the filtered
            // text, and starts one on row 0.
            QTest::mouseClick(values.Rows[0].Name, Qt::LeftButton);
            EXPECT_EQ(values.Tags.GetItem(count)->Tag, QStringLiteral("MAXDFT"));
            EXPECT_EQ(values.RenameIndex, 0);
            // Closes the rename the click opened on row 0, whose text was left as it was.
            values.EndRename();

            tags.SpeedButtonAddCustomTag->OnClick(tags.SpeedButtonAddCustomTag);
            tags.EditRenameTag->setText(QStringLiteral("Site no. 4"));
            tags.EndRename();
            tags.Rows.back().Value->setText(QStringLiteral("North"));
            // The default tags start out empty, so the count is exact here and the file can be
            // checked for a single tag later.
            EXPECT_EQ(tags.Tags.Count(), 1);
            tags.SpeedButtonAddCustomTag->OnClick(tags.SpeedButtonAddCustomTag);
            tags.EditRenameTag->setText(QStringLiteral("Gone"));
            tags.EndRename();
            // Guards the access to row 1 below; a fatal assertion leaves the lambda and the dialog
            // counts as cancelled.
            ASSERT_EQ(tags.Rows.size(), 2u);
            tags.Rows[1].Delete->OnClick(tags.Rows[1].Delete); // answered No
            EXPECT_EQ(tags.Tags.Count(), 2);
            tags.Rows[1].Delete->OnClick(tags.Rows[1].Delete); // answered Yes
            EXPECT_EQ(tags.Tags.Count(), 1);
            // The tag leaves the list at once, but the rows follow in a posted event, so Rows must
            // not be checked before events have been processed.
            QApplication::processEvents(); // the posted rebuild
            EXPECT_EQ(tags.Rows.size(), 1u);
            dialog.ButtonOK->click();
        });
    // Only the two deletes asked.
    EXPECT_EQ(Env->Prompts->Messages,
              (QStringList{QStringLiteral("Are you sure you want to delete this tag?"),
                           QStringLiteral("Are you sure you want to delete this tag?")}));
    EXPECT_EQ(ReportTagList().IndexOfTag(QStringLiteral("MAXDFT")) >= 0, true);
    ASSERT_EQ(BatchTagList().Count(), 1);
    EXPECT_EQ(BatchTagList().GetItem(0)->Tag, QStringLiteral("Site no. 4"));
    EXPECT_EQ(BatchTagList().GetItem(0)->Value, QStringLiteral("North"));
    // A separate list loaded from disk, so that the check does not lean on the list in memory,
    // which was compared just above.
    TBatchTagList tags;
    tags.LoadFromFile(Root + QStringLiteral("Settings/tags.xml"));
    ASSERT_EQ(tags.Count(), 1);
    EXPECT_EQ(tags.GetItem(0)->Tag, QStringLiteral("Site no. 4"));
    TBatchTagList values;
    values.LoadFromFile(Root + QStringLiteral("Settings/report_tags.xml"));
    const int at = values.IndexOfTag(QStringLiteral("MAXDFT"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(values.GetItem(at)->Value, QStringLiteral("75"));
    // A tag from the defaults that the test did not touch; it has to survive the editing and the
    // saving of its neighbours.
    EXPECT_GE(values.IndexOfTag(QStringLiteral("DUCTLIMITB")), 0);
}

// Thirteen pages under a root; a node shows the page of its place, the
// root none; each showing starts at "Reports" with the tree focused.
TEST_F(Preferences, TreeNodesShowTheirPages)
{
    Open([](TFormPreferences &dialog) {
        QTreeWidgetItem *root = dialog.TreeViewPreferences->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 13);
        EXPECT_EQ(root->text(0), QStringLiteral("Preferences"));
        EXPECT_EQ(dialog.TreeViewPreferences->currentItem(), root->child(0));
        EXPECT_EQ(dialog.PageControlPreferences->currentWidget(), dialog.TabSheetReports);
        // One list for two orders: the tree's nodes and the pages of the stack have to agree,
        // since node i is expected to show page i. A new page has to be put at the same place in
        // both.
        const QStringList captions = {"Reports",     "Report Values", "Interface",     "Bluetooth\u00AE", "Batch Info",
                                      "Miscellaneous Units", "Default Tags", "Analysis", "80/20 Rules", "Histogram",
                                      "Lognormal",   "Individuals",   "Pie"};
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(root->child(i)->text(0), captions[i]);
            dialog.TreeViewPreferences->setCurrentItem(root->child(i));
            EXPECT_EQ(dialog.PageControlPreferences->currentIndex(), i);
        }
        EXPECT_EQ(dialog.PageControlPreferences->currentWidget(), dialog.TabSheetPie);
        dialog.TreeViewPreferences->setCurrentItem(root);
        // Asks whether the pages would show if the dialog did, so the answer does not depend on
        // the dialog itself being on screen.
        EXPECT_FALSE(dialog.PageControlPreferences->isVisibleTo(&dialog));
        // The unit lists carry long and short names.
        EXPECT_EQ(dialog.ComboBoxBatchUnits->count(), 5);
        EXPECT_EQ(dialog.ComboBoxBatchUnitsTemp->count(), 2);
        EXPECT_EQ(dialog.ComboBoxBatchUnits->itemText(2),
                  QStringLiteral("%1 (%2)").arg(UnitLongName(2), UnitShortName(2)));
        // Position and unit number part here: entry 1 of the temperature box is unit 6, which is
        // why the round trip test selects 1 and finds 6 stored.
        EXPECT_EQ(dialog.ComboBoxBatchUnitsTemp->itemText(1),
                  QStringLiteral("%1 (%2)").arg(UnitLongName(6), UnitShortName(6)));
        dialog.ButtonCancel->click();
    });
}

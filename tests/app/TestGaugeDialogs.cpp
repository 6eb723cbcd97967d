// The small gauge dialogs: the PIN question, the initial tags, the logging
// interval and the choice of the gauge that sends readings into a batch.
#include "tests/app/TestAppEnvironment.h"

#include "app/gauges/UnitGaugePanelLink.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "app/dialogs/UnitFormTagEntry.h"
#include "app/gauges/UnitFormDownloadTags.h"
#include "app/gauges/UnitFormSelectGauge.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "controls/buttons/UnitVostXpButton.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

namespace GaugeDialogsTest {

// Shown and active, so that focus moves as for a user.
bool Shown(QWidget &w)
{
    w.show();
    w.activateWindow();
    // Waits up to five seconds and gives false if the window never becomes active. The focus
    // checks mean nothing then, so the callers stop at once.
    return QTest::qWaitForWindowActive(&w, 5000);
}

// A panel with a fixed status, no thread and no action on connect or disconnect. It is a QObject
// because a gauge's CommsForm takes one, and it has the link interface so that the dialog can ask
// for its status.
class TStatusPanel : public QObject, public IGaugePanelLink
{
public:
    explicit TStatusPanel(int status) : FStatus(status) {}
    int ConnectionStatus() const override { return FStatus; }
    TThreadGaugeComms *Thread() const override { return nullptr; }
    bool GaugeConnectable() override { return true; }
    void ConnectGauge(int, bool) override {}
    void DisconnectGauge(bool) override {}

private:
    int FStatus;
};

void EnsureGaugeTypes()
{
    // The type list is shared by the process, and another test may have filled it already. One
    // known type decides, so the types are not registered a second time.
    std::lock_guard lock(GaugeTypeList().LockObject());
    if (!GaugeTypeList().Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
        RegisterAllGaugeTypes(GaugeTypeList());
}

} // namespace GaugeDialogsTest

using namespace GaugeDialogsTest;

TEST(AuthOptions, AsksAMaskedPinWithThePicturesOfTheType)
{
    TAppEnvironment env(false);
    TFormAuthOptions auth;
    EXPECT_EQ(auth.EditPinCode->echoMode(), QLineEdit::Password);
    EXPECT_EQ(auth.EditPinCode->maxLength(), 16);

    // Text is put in before the first showing, to prove that showing clears it.
    auth.EditPinCode->setText(QStringLiteral("left from before"));
    auth.LabelGaugeID->setText(QStringLiteral("Vostrel-Aspen/4 12"));
    // Set before showing, since the pictures for the type are expected as soon as the dialog is
    // up.
    auth.GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
    ASSERT_TRUE(Shown(auth));
    EXPECT_TRUE(auth.PinCode().isEmpty()) << "every showing starts empty";
    EXPECT_TRUE(auth.EditPinCode->hasFocus());
    EXPECT_FALSE(auth.ImageAboutGauge->pixmap().isNull());
    EXPECT_FALSE(auth.ImagePath->isVisible()) << "the Aspen mk4 shows no menu path";
    // An empty PIN is a valid answer: the gauge is added without pairing.
    auth.ButtonOK->click();
    EXPECT_EQ(auth.result(), QDialog::Accepted);
    EXPECT_TRUE(auth.PinCode().isEmpty());

    // The same dialog is used again for another type, so the menu path hidden before has to come
    // back.
    auth.GaugeTypeID = QStringLiteral("VOSTREL_HOLLY");
    ASSERT_TRUE(Shown(auth));
    EXPECT_TRUE(auth.ImagePath->isVisible());
    EXPECT_FALSE(auth.ImagePath->pixmap().isNull());
    // Twenty digits are typed and the field stops at its limit, so the last four, 7890, are lost.
    QTest::keyClicks(auth.EditPinCode, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(auth.PinCode(), QStringLiteral("1234567890123456")) << "at most 16 characters";
    // The field displays mask characters, while PinCode returns what was typed.
    EXPECT_NE(auth.EditPinCode->displayText(), auth.PinCode());
    auth.ClearPinCode();
    EXPECT_TRUE(auth.PinCode().isEmpty());
    auth.reject();
}

TEST(DownloadTags, RowsFollowTheTagsThroughAddRenameAndDelete)
{
    TAppEnvironment env(false);
    TFormDownloadTags dlg;
    // The tags are filled in before the dialog is shown; showing it makes one row for each.
    dlg.Tags.Add(QStringLiteral("Site"), QStringLiteral("Harbour"));
    dlg.Tags.Add(QStringLiteral("Job"), QStringLiteral("17"));
    dlg.Tags.Add(QStringLiteral("Inspector"), QStringLiteral("AB"));
    ASSERT_TRUE(Shown(dlg));
    ASSERT_EQ(dlg.TagEntry->Rows.size(), 3u);
    EXPECT_EQ(dlg.TagEntry->Rows[1].Name->text(), QStringLiteral("Job"));
    EXPECT_EQ(dlg.TagEntry->Rows[1].Value->text(), QStringLiteral("17"));
    // Each row takes 32 pixels and the strip with the button 34, so three rows give 96 + 34 = 130.
    // The button sits 2 below the last row, at 98.
    EXPECT_EQ(dlg.TagEntry->PanelDefaultTags->height(), 3 * 32 + 34);
    EXPECT_EQ(dlg.TagEntry->SpeedButtonAddCustomTag->y(), 3 * 32 + 2);
    EXPECT_TRUE(dlg.TagEntry->Rows[0].Value->hasFocus());

    // A typed value is kept once the focus leaves it.
    dlg.TagEntry->Rows[0].Value->setText(QStringLiteral("Dock 4"));
    // Setting the text alone does not store it. Moving the focus to another field is what copies
    // the value into Tags.
    dlg.TagEntry->Rows[1].Value->setFocus();
    EXPECT_EQ(dlg.Tags.GetItem(0)->Value, QStringLiteral("Dock 4"));

    // Clicking a name edits it; Enter keeps it and moves to the value.
    QTest::mouseClick(dlg.TagEntry->Rows[1].Name, Qt::LeftButton);
    ASSERT_TRUE(dlg.TagEntry->EditRenameTag->isVisible());
    // The index of the row whose name is being edited; -1 when there is none.
    EXPECT_EQ(dlg.TagEntry->RenameIndex, 1);
    EXPECT_EQ(dlg.TagEntry->EditRenameTag->text(), QStringLiteral("Job"));
    dlg.TagEntry->EditRenameTag->setText(QStringLiteral("Job No"));
    QTest::keyClick(dlg.TagEntry->EditRenameTag, Qt::Key_Return);
    EXPECT_FALSE(dlg.TagEntry->EditRenameTag->isVisible());
    EXPECT_EQ(dlg.TagEntry->RenameIndex, -1);
    EXPECT_EQ(dlg.Tags.GetItem(1)->Tag, QStringLiteral("Job No"));
    EXPECT_EQ(dlg.TagEntry->Rows[1].Name->text(), QStringLiteral("Job No"));
    EXPECT_TRUE(dlg.TagEntry->Rows[1].Value->hasFocus());

    // "Add Custom Tag": a new empty row whose name is being edited.
    dlg.TagEntry->SpeedButtonAddCustomTag->Click();
    // The tag is added at once, still without a name, and its index 3 is the one being renamed.
    ASSERT_EQ(dlg.Tags.Count(), 4);
    EXPECT_EQ(dlg.TagEntry->RenameIndex, 3);
    EXPECT_TRUE(dlg.TagEntry->EditRenameTag->hasFocus());
    QTest::keyClicks(dlg.TagEntry->EditRenameTag, QStringLiteral("Coat"));
    QTest::keyClick(dlg.TagEntry->EditRenameTag, Qt::Key_Escape); // Escape keeps it as Enter does
    EXPECT_EQ(dlg.Tags.GetItem(3)->Tag, QStringLiteral("Coat"));

    // Delete: No keeps the tag; Yes removes it and the rows below move up
    // with their own values.
    env.Prompts->Answers = {QMessageBox::No};
    // The question is answered with No, so the count has to stay at four.
    dlg.TagEntry->Rows[1].Delete->Click();
    EXPECT_EQ(dlg.Tags.Count(), 4);
    env.Prompts->Answers = {QMessageBox::Yes};
    dlg.TagEntry->Rows[1].Delete->Click();
    EXPECT_EQ(env.Prompts->Messages.last(), QStringLiteral("Are you sure you want to delete this tag?"));
    ASSERT_EQ(dlg.Tags.Count(), 3);
    // Tag 1 is already "Inspector" with "AB", but the old row 1 still shows the deleted tag's
    // "17". Moving the focus between the old rows must not copy that text into the tag that moved
    // up.
    dlg.TagEntry->Rows[0].Value->setFocus(); // values copied while the old rows still stand
    dlg.TagEntry->Rows[1].Value->setFocus();
    // The rows are made anew through the event loop, later than the tags change, so their number
    // is waited for.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.TagEntry->Rows.size() == 3u; }, 5000));
    EXPECT_EQ(dlg.Tags.GetItem(1)->Tag, QStringLiteral("Inspector"));
    EXPECT_EQ(dlg.Tags.GetItem(1)->Value, QStringLiteral("AB"));
    EXPECT_EQ(dlg.TagEntry->Rows[1].Value->text(), QStringLiteral("AB"));

    // Deleting every tag leaves "Add Custom Tag" alone at the top.
    for (int i = 0; i < 3; ++i) {
        // One answer for each question. Row 0 is deleted every time because the remaining tags
        // move up, and processing events lets the rows catch up before the next click.
        env.Prompts->Answers = {QMessageBox::Yes};
        dlg.TagEntry->Rows[0].Delete->Click();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.TagEntry->Rows.empty(); }, 5000));
    EXPECT_EQ(dlg.Tags.Count(), 0);
    // With no rows only the strip is left: 0 * 32 + 34 = 34, with the button at 2.
    EXPECT_EQ(dlg.TagEntry->PanelDefaultTags->height(), 34);
    EXPECT_EQ(dlg.TagEntry->SpeedButtonAddCustomTag->y(), 2);
    dlg.reject();
}

TEST(DownloadTags, OkKeepsANameStillBeingEdited)
{
    TAppEnvironment env(false);
    TFormDownloadTags dlg;
    dlg.Tags.Add(QStringLiteral("Site"), QString());
    ASSERT_TRUE(Shown(dlg));
    // Leaves the new name in editing, at index 1, when OK comes.
    dlg.TagEntry->AddCustomTag();
    QTest::keyClicks(dlg.TagEntry->EditRenameTag, QStringLiteral("Batch"));
    // The value is set without moving the focus, so nothing has stored it yet. OK has to collect
    // both this value and the unfinished name.
    dlg.TagEntry->Rows[0].Value->setText(QStringLiteral("North"));
    dlg.ButtonOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(dlg.Tags.Count(), 2);
    EXPECT_EQ(dlg.Tags.GetItem(0)->Value, QStringLiteral("North"));
    EXPECT_EQ(dlg.Tags.GetItem(1)->Tag, QStringLiteral("Batch"));
}

TEST(SetInterval, DigitsOnlyAndOkOnlyForUsableValues)
{
    TAppEnvironment env(false);
    TFormSetInterval dlg;
    EXPECT_EQ(dlg.ComboBoxIntervalType->count(), 4);
    EXPECT_EQ(dlg.ComboBoxIntervalType->itemText(0), QStringLiteral("Seconds"));
    EXPECT_EQ(dlg.ComboBoxIntervalType->itemText(3), QStringLiteral("Days"));
    // The interval starts at 1, which is usable without any input.
    EXPECT_EQ(dlg.Interval(), 1);
    ASSERT_TRUE(Shown(dlg));

    struct TCase
    {
        const char *Interval;
        bool Limit;
        const char *Count;
        bool Ok;
    };
    // The interval must be filled in and not zero. The same holds for the count, but only when the
    // limit is on: "5" with an empty count passes unlimited and fails limited. 999 and 32000 are
    // accepted together.
    const TCase cases[] = {
        {"5", false, "1", true}, {"", false, "1", false},  {"0", false, "1", false}, {"999", true, "32000", true},
        {"5", true, "", false},  {"5", true, "0", false},  {"5", false, "", true},
    };
    // All three inputs are set in each round, so no case depends on what the one before it left.
    for (const TCase &c : cases) {
        dlg.EditInterval->Edit()->setText(QString::fromLatin1(c.Interval));
        dlg.CheckBoxLimit->setChecked(c.Limit);
        dlg.EditLimit->Edit()->setText(QString::fromLatin1(c.Count));
        EXPECT_EQ(dlg.ButtonOK->isEnabled(), c.Ok) << c.Interval << " " << c.Limit << " " << c.Count;
    }

    dlg.EditInterval->Edit()->clear();
    // Without the letters and the minus "1234" would remain; the limit of three characters then
    // cuts it to "123".
    QTest::keyClicks(dlg.EditInterval->Edit(), QStringLiteral("1a2-3x4"));
    EXPECT_EQ(dlg.EditInterval->Edit()->text(), QStringLiteral("123")) << "digits only, at most three";
    EXPECT_EQ(dlg.Interval(), 123);
    dlg.EditLimit->Edit()->clear();
    QTest::keyClicks(dlg.EditLimit->Edit(), QStringLiteral("99999"));
    // Typing five nines would exceed the largest count, so only the upper bound is checked and not
    // how the text was cut.
    EXPECT_LE(dlg.LimitReadingCount(), 32000) << "the position stays in range";
    // Here the values come from code and not from typing, and the getters must return them
    // unchanged.
    dlg.SetIntervalType(2);
    dlg.SetLimitReadings(true);
    dlg.SetLimitReadingCount(250);
    EXPECT_EQ(dlg.IntervalType(), 2);
    EXPECT_TRUE(dlg.LimitReadings());
    EXPECT_EQ(dlg.LimitReadingCount(), 250);
    dlg.ButtonOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(SelectGauge, OffersTheGaugesWhoseTypeHasTheFlagsAndNeverTheHandheld)
{
    TAppEnvironment env(false);
    EnsureGaugeTypes();
    // The list below keeps plain pointers to these panels, so it is cleared at the end of the
    // test, before they go out of scope. Status 1 is connected and 3 is not.
    TStatusPanel connected(1), idle(3);
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        gauges.Clear();
        // Works on the list directly and is called only inside this block, where the lock is held.
        auto add = [&](std::int32_t key, const char *type, std::uint8_t kind, const char *name, QObject *panel) {
            TGaugeItem *g = gauges.Add();
            g->GaugeID = key;
            g->GaugeTypeID = QString::fromLatin1(type);
            g->GaugeType = kind;
            g->Description = QString::fromLatin1(name);
            g->CommsForm = panel;
        };
        // The gauges differ in type, kind of link and panel, so each reason for being left out
        // occurs: the handheld, a type without the flags asked for, and a type that is not
        // registered.
        add(1, "VOSTREL_ASPEN_MK4", 0, "Aspen BT", &connected);
        add(2, "VOSTREL_HOLLY", 1, "Rowan 3 serial", &idle);
        add(3, "VOSTREL_MOBILE", 2, "Tessaly Mobile", nullptr);
        add(4, "VOSTREL_ROWANMK2", 1, "Rowan 2", nullptr);
        add(5, "NO_SUCH_TYPE", 1, "Unknown", nullptr);
        add(6, "VOSTREL_ASPEN_MK4", 4, "Aspen USB", nullptr);
    }
    TFormSelectGauge dlg;
    auto offered = [&] {
        QStringList out;
        for (int i = 0; i < dlg.MyGaugesNode->childCount(); ++i)
            out << dlg.MyGaugesNode->child(i)->text(0);
        return out;
    };

    // -1 means that no gauge is chosen, and the dialog then starts on "No Gauge".
    dlg.SelectedGaugeID = -1;
    dlg.RequiredFlags = GaugeTypeFlags::LiveReadings;
    dlg.FormShow();
    // Of six gauges three remain: 3 is the handheld, 4 lacks live readings and the type of 5 is
    // unknown. "No Gauge" comes first, and the others keep the order of the list.
    EXPECT_EQ(offered(), QStringList({"No Gauge", "Aspen BT", "Rowan 3 serial", "Aspen USB"}));
    EXPECT_EQ(dlg.TreeViewGauge->currentItem(), dlg.NoGaugeNode);
    // Child 0 is "No Gauge", so the offered gauges start at 1. The role holds the image number,
    // which depends on both the link and the status of the panel.
    EXPECT_EQ(dlg.MyGaugesNode->child(1)->data(0, Qt::UserRole + 2).toInt(), 1) << "Bluetooth, connected";
    EXPECT_EQ(dlg.MyGaugesNode->child(2)->data(0, Qt::UserRole + 2).toInt(), 4) << "RS-232, not connected";
    EXPECT_TRUE(dlg.MyGaugesNode->child(3)->icon(0).isNull()) << "maker USB has no image";

    // The dialog is filled again with another gauge chosen and another flag, so the earlier
    // entries have to go. Only gauge 2 has the flag, and it is selected because its key matches.
    dlg.SelectedGaugeID = 2;
    dlg.RequiredFlags = GaugeTypeFlags::Climate;
    dlg.FormShow();
    EXPECT_EQ(offered(), QStringList({"No Gauge", "Rowan 3 serial"}));
    EXPECT_EQ(dlg.TreeViewGauge->currentItem()->text(0), QStringLiteral("Rowan 3 serial"));

    dlg.TreeViewGauge->setCurrentItem(dlg.MyGaugesNode);
    EXPECT_FALSE(dlg.ActionOK->isEnabled()) << "the root is no choice";
    dlg.TreeViewGauge->setCurrentItem(dlg.NoGaugeNode);
    // OK takes over the selected node: "No Gauge" turns the 2 set above back into -1.
    dlg.ActionOK->trigger();
    EXPECT_EQ(dlg.SelectedGaugeID, -1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Taken only now, so the dialog was used above without this test holding the lock. Clearing
    // drops the pointers to the two local panels.
    std::lock_guard lock(GaugeList().LockObject());
    GaugeList().Clear();
}

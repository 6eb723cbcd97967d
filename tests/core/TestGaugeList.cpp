/*
 * Tests the gauge list: its look-ups, its links to batch files, and how it is saved to and loaded
 * from an XML file. The fixture points the shared list, its file, its data folder and the PIN key
 * into a temporary folder, so tests that save and load go through the same global functions as the
 * program. Tests of pure list behaviour use a local list instead. The later tests feed in damaged,
 * unreadable or missing files and check two promises: a list that failed to load does not
 * overwrite its file, and the list's lock is free again after an exception.
 */
#include "core/xml/GmXml.h"
#include "tests/core/TestFiles.h"
#include "platform/UnitDataProtection.h"
#include "core/settings/UnitGaugeManage.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace GaugeListTests {

using TestFiles::ReadFileBytes;

// Makes the parent folder first, because opening a file for writing does not create missing
// folders and the fixture leaves the settings folder unmade.
void WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    TestFiles::WriteFileBytes(fileName, bytes);
}

// True when another thread can take the list's lock now.
bool LockIsFree(TGaugeList &list)
{
    // Atomic because the other thread writes it; the join below makes sure the result is final
    // before it is returned.
    std::atomic<bool> free{false};
    // The attempt has to come from a second thread: the thread that already holds a lock learns
    // nothing from try_lock, since a recursive mutex would grant it again and a plain one leaves
    // the result undefined.
    std::thread other([&] {
        if (list.LockObject().try_lock()) {
            free = true;
            list.LockObject().unlock();
        }
    });
    other.join();
    return free;
}

// The texts go in unescaped, so a caller can store malformed values on purpose. `extra` must be
// whole element lines with their own line ends, as it lands directly before the closing tag.
QByteArray GaugeRecord(const char *address, const char *description, const char *extra = "")
{
    return QByteArray("  <Gauge>\r\n    <Address>") + address + "</Address>\r\n    <Description>" + description +
           "</Description>\r\n" + extra + "  </Gauge>\r\n";
}

// The list, its file name and the key file are process-wide state, so each test sets them up anew
// and must not run alongside another in the same process.
class GaugeListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Set before any save or load, so that PINs are protected with a key belonging to this
        // test alone.
        SetDataProtectionKeyFile(Dir.path() + "/key/userkey");
        File = Dir.path() + "/Settings/gauges.xml";
        SetGaugesFileName(File);
        // Drops whatever an earlier test left in the shared list.
        GaugeList().Clear();
        GaugeList().DataFolder = Dir.path() + "/Data/";
    }
    // Runs before the members are destroyed, so the key path is reset while the temporary folder
    // still exists.
    void TearDown() override
    {
        GaugeList().Clear();
        SetDataProtectionKeyFile({});
    }
    QTemporaryDir Dir;
    // SetUp does not create the Settings folder: WriteBytes makes it, and tests that start with
    // SaveGauges depend on the save making it.
    QString File;
};

TEST_F(GaugeListTest, KeysAndLookUps)
{
    TGaugeList l;
    EXPECT_EQ(l.NextGaugeID(), 1);
    // A negative ID does not count towards the next one, which stays 1. With 3 and 7 added, the
    // next is the highest plus one, 8; the gap between them is not filled.
    l.Add()->GaugeID = -4;
    EXPECT_EQ(l.NextGaugeID(), 1);
    l.Add()->GaugeID = 3;
    TGaugeItem *seven = l.Add();
    seven->GaugeID = 7;
    seven->Address = 0x0019A1B2C3D4E5F6ull;
    seven->Description = "Seven";
    seven->BatchFileName = "Site A/Batch 1.tsb";
    // The list only compares this pointer, so the address of any local variable will do as a tree
    // node.
    int node = 0;
    seven->TreeNode = &node;
    EXPECT_EQ(l.NextGaugeID(), 8);
    EXPECT_EQ(l.FindByGaugeID(7), seven);
    EXPECT_EQ(l.FindByGaugeID(8), nullptr);
    EXPECT_EQ(l.IndexOfAddress(0x0019A1B2C3D4E5F6ull), 2);
    // The first two gauges never had an address set, so both count under 0.
    EXPECT_EQ(l.CountAddress(0), 2);
    EXPECT_EQ(l.IndexOfTreeNode(&node), 2);
    EXPECT_EQ(l.IndexOfBatchFile("Site A/Batch 1.tsb"), 2);
    // Names of batch files are matched with regard to case.
    EXPECT_EQ(l.IndexOfBatchFile("site a/batch 1.tsb"), -1);
    EXPECT_EQ(l.GaugeNameOfBatchFile("Site A/Batch 1.tsb"), "Seven");
    EXPECT_EQ(l.GaugeNameOfBatchFile("x"), "");
    // True because of the first two gauges, whose descriptions were left empty.
    EXPECT_TRUE(l.HasUnnamedGauge());
    EXPECT_EQ(seven->AddressText(), "0019A1B2C3D4E5F6");
}

TEST_F(GaugeListTest, RenameAndUnlinkEveryLinkedGauge)
{
    TGaugeList l;
    for (int i = 0; i < 3; ++i) {
        TGaugeItem *g = l.Add();
        // Gauges 0 and 1 share one batch file and gauge 2 has another, so the test sees both that
        // every match changes and that others are left alone.
        g->BatchFileName = i < 2 ? "Site A/Batch 1.tsb" : "Other.tsb";
        g->LoggingEnabled = true;
    }
    EXPECT_TRUE(l.RenameBatchFile("Site A/Batch 1.tsb", "Site B/Batch 1.tsb"));
    // The result tells whether any gauge was changed: the first call moved both links, so nothing
    // carries the old name now.
    EXPECT_FALSE(l.RenameBatchFile("Site A/Batch 1.tsb", "x"));
    EXPECT_EQ(l.GetItem(0)->BatchFileName, "Site B/Batch 1.tsb");
    EXPECT_EQ(l.GetItem(1)->BatchFileName, "Site B/Batch 1.tsb");
    EXPECT_TRUE(l.UnlinkBatchFile("Site B/Batch 1.tsb"));
    EXPECT_FALSE(l.UnlinkBatchFile("Site B/Batch 1.tsb"));
    // Unlinking also switches logging off, as there is no file left to log to.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(l.GetItem(i)->BatchFileName.isEmpty());
        EXPECT_FALSE(l.GetItem(i)->LoggingEnabled);
    }
    EXPECT_EQ(l.GetItem(2)->BatchFileName, "Other.tsb");
    EXPECT_TRUE(l.GetItem(2)->LoggingEnabled);
}

TEST_F(GaugeListTest, FileRoundTripWithoutTransientGauges)
{
    TGaugeList &l = GaugeList();
    TGaugeItem *g = l.Add();
    g->Address = 0x0019A1B2C3D4E5F6ull;
    g->USBID = "FT12AB";
    // Holds characters that XML must escape, to prove that they survive both directions.
    g->Description = "Line <1> & 'main'";
    g->BatchFileName = "Site A/Batch 1.tsb";
    g->AutoConnect = true;
    g->GaugeType = 1;
    g->BaudRate = 9600;
    g->GaugeID = 5;
    // Fractions such as .25 and .5 are exact in binary, so any difference after loading comes from
    // the text form and not from rounding.
    g->LastSeen = 45000.25;
    g->Authenticate = true;
    g->PinCode = "1234";
    g->PinCodeOnAuth = "0000";
    g->GaugeTypeID = "VOSTREL_HOLLY";
    g->GaugeUnits = 2;
    g->IntervalType = 1;
    g->Interval = 15;
    g->LoggingEnabled = true;
    g->Location = "Booth 3";
    g->LimitReadings = true;
    g->LimitReadingCount = 500;
    g->LastReadingTime = 45001.5;
    g->Warning = true;
    g->LastReadingValue = 3.5; // not saved
    TGaugeItem *handheld = l.Add();
    handheld->GaugeID = 6;
    // A transient gauge lives in memory only: the save skips it, which is why one gauge comes back
    // out of two.
    handheld->Transient = true;
    handheld->GaugeTypeID = "VOSTREL_MOBILE";

    SaveGauges();
    const QByteArray bytes = ReadFileBytes(File);
    EXPECT_FALSE(bytes.contains("VOSTREL_MOBILE"));
    EXPECT_FALSE(bytes.contains("1234")) << "PIN stored in clear";
    // The brackets limit the match to a whole element text, as a run of zeros could also turn up
    // inside some other value.
    EXPECT_FALSE(bytes.contains(">0000<")) << "PIN stored in clear";
    // Links are stored with backslashes and held in memory with forward slashes; saving and
    // loading convert between the two.
    EXPECT_TRUE(bytes.contains("<BatchFileName>Site A\\Batch 1.tsb</BatchFileName>"));
    EXPECT_TRUE(bytes.contains("<Address>0019A1B2C3D4E5F6</Address>"));

    const char *order[] = {"Address",       "USBID",          "Description",  "AutoConnect",   "GaugeType",
                           "BaudRate",      "GaugeID",        "LastSeen",     "Authenticate",  "PinCode",
                           "PinCodeOnAuth", "BatchFileName",  "GaugeTypeID",  "GaugeUnits",    "IntervalType",
                           "Interval",      "LoggingEnabled", "Location",     "LimitReadings", "LimitReadingCount",
                           "LastReadingTime", "Warning"};
    // Each search starts at the previous element, so an element that is missing or comes too early
    // gives -1 and fails the comparison. The closing bracket in the pattern keeps PinCode from
    // matching PinCodeOnAuth.
    qsizetype at = 0;
    for (const char *name : order) {
        const qsizetype next = bytes.indexOf(QByteArray(QByteArray("<") + name + ">"), at);
        EXPECT_GT(next, at) << name;
        at = next;
    }

    // Loading replaces the contents of the list; if it appended, the count below would be 3.
    LoadGauges();
    ASSERT_EQ(l.Count(), 1);
    const TGaugeItem &r = *l.GetItem(0);
    EXPECT_EQ(r.Address, 0x0019A1B2C3D4E5F6ull);
    EXPECT_EQ(r.USBID, "FT12AB");
    EXPECT_EQ(r.Description, "Line <1> & 'main'");
    EXPECT_EQ(r.BatchFileName, "Site A/Batch 1.tsb");
    EXPECT_TRUE(r.AutoConnect);
    EXPECT_EQ(r.GaugeType, 1);
    EXPECT_EQ(r.BaudRate, 9600);
    EXPECT_EQ(r.GaugeID, 5);
    EXPECT_DOUBLE_EQ(r.LastSeen, 45000.25);
    EXPECT_TRUE(r.Authenticate);
    EXPECT_EQ(r.PinCode, "1234");
    EXPECT_EQ(r.PinCodeOnAuth, "0000");
    EXPECT_EQ(r.GaugeTypeID, "VOSTREL_HOLLY");
    EXPECT_EQ(r.GaugeUnits, 2);
    EXPECT_EQ(r.IntervalType, 1);
    EXPECT_EQ(r.Interval, 15);
    EXPECT_TRUE(r.LoggingEnabled);
    EXPECT_EQ(r.Location, "Booth 3");
    EXPECT_TRUE(r.LimitReadings);
    EXPECT_EQ(r.LimitReadingCount, 500);
    EXPECT_DOUBLE_EQ(r.LastReadingTime, 45001.5);
    EXPECT_TRUE(r.Warning);
    // Back at its default, which shows that loading builds new items and does not update the old
    // ones.
    EXPECT_DOUBLE_EQ(r.LastReadingValue, 0);
    EXPECT_FALSE(r.Transient);
}

// Pins down the exact layout: CRLF line ends, two-space indents, and an element for each saved
// field even when it is empty or 0.
TEST_F(GaugeListTest, WritesTheFileByteExact)
{
    TGaugeItem *g = GaugeList().Add();
    g->Address = 0x0019A1B2C3D4E5F6ull;
    g->Description = "D & <E>";
    g->LastSeen = 45000.25;
    g->BatchFileName = "Site A/B.tsb";
    g->GaugeType = 1;
    g->AutoConnect = true;
    // A very small number, to fix the exponent form in which it is written: 1E-5.
    g->LastReadingTime = 1E-5;
    SaveGauges();
    EXPECT_EQ(ReadFileBytes(File), QByteArray("<?xml version=\"1.0\"?>\r\n<Gauges>\r\n  <Gauge>\r\n"
                                          "    <Address>0019A1B2C3D4E5F6</Address>\r\n    <USBID></USBID>\r\n"
                                          "    <Description>D &amp; &lt;E&gt;</Description>\r\n"
                                          "    <AutoConnect>1</AutoConnect>\r\n    <GaugeType>1</GaugeType>\r\n"
                                          "    <BaudRate>0</BaudRate>\r\n    <GaugeID>0</GaugeID>\r\n"
                                          "    <LastSeen>45000.25</LastSeen>\r\n    <Authenticate>0</Authenticate>\r\n"
                                          "    <PinCode></PinCode>\r\n    <PinCodeOnAuth></PinCodeOnAuth>\r\n"
                                          "    <BatchFileName>Site A\\B.tsb</BatchFileName>\r\n"
                                          "    <GaugeTypeID></GaugeTypeID>\r\n    <GaugeUnits>0</GaugeUnits>\r\n"
                                          "    <IntervalType>0</IntervalType>\r\n    <Interval>0</Interval>\r\n"
                                          "    <LoggingEnabled>0</LoggingEnabled>\r\n    <Location></Location>\r\n"
                                          "    <LimitReadings>0</LimitReadings>\r\n"
                                          "    <LimitReadingCount>0</LimitReadingCount>\r\n"
                                          "    <LastReadingTime>1E-5</LastReadingTime>\r\n    <Warning>0</Warning>\r\n"
                                          "  </Gauge>\r\n</Gauges>\r\n"));
}

TEST_F(GaugeListTest, OlderFilesRead)
{
    // Lower-case address, plain PINs, no Location or Warning elements.
    WriteBytes(File, "<?xml version=\"1.0\"?>\r\n<Gauges>\r\n" +
                         GaugeRecord("0019a1b2c3d4e5f6", "Old",
                                     "    <PinCode>4321</PinCode>\r\n    <GaugeID>2</GaugeID>\r\n") +
                         "</Gauges>\r\n");
    LoadGauges();
    TGaugeList &l = GaugeList();
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.GetItem(0)->Address, 0x0019A1B2C3D4E5F6ull);
    EXPECT_EQ(l.GetItem(0)->PinCode, "4321");
    EXPECT_EQ(l.GetItem(0)->Location, "");
    EXPECT_FALSE(l.GetItem(0)->Warning);
    // Saving is what upgrades an old file: the PIN read as plain text is written back in protected
    // form, and the load after it must still yield 4321.
    SaveGauges();
    const QByteArray bytes = ReadFileBytes(File);
    EXPECT_FALSE(bytes.contains("4321"));
    EXPECT_TRUE(bytes.contains("<PinCode>$sb1$"));
    LoadGauges();
    EXPECT_EQ(l.GetItem(0)->PinCode, "4321");
}

TEST_F(GaugeListTest, PinOfAnotherUserReadsEmpty)
{
    TGaugeItem *g = GaugeList().Add();
    g->PinCode = "9999";
    SaveGauges();
    // Switching the key file between save and load stands for a different user. The PIN can then
    // not be recovered, but the gauge itself still loads and no exception is thrown.
    SetDataProtectionKeyFile(Dir.path() + "/otheruser/userkey");
    LoadGauges();
    ASSERT_EQ(GaugeList().Count(), 1);
    EXPECT_EQ(GaugeList().GetItem(0)->PinCode, "");
}

TEST_F(GaugeListTest, LinkedNamesStayInsideTheDataFolder)
{
    struct TCase
    {
        const char *Stored;
        const char *Read; // empty: dropped
    };
    // Refused are names with an upward step, absolute paths, network and drive paths, and names
    // with a "." or empty step. One bad part drops the whole link; it is not repaired.
    const TCase cases[] = {
        {"Site A\\Batch 1.tsb", "Site A/Batch 1.tsb"},
        {"Batch.tsb", "Batch.tsb"},
        {"..\\..\\etc\\passwd", ""},
        {"Site A\\..\\..\\x.tsb", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\x.tsb", ""},
        {"C:\\Data\\x.tsb", ""},
        {"Site A\\.\\x.tsb", ""},
        {"a\\\\b.tsb", ""},
    };
    QByteArray file = "<?xml version=\"1.0\"?>\r\n<Gauges>\r\n";
    // The temporary behind constData() lives until the end of the full statement, so the pointer
    // is valid throughout the GaugeRecord call.
    for (const auto &c : cases)
        file += GaugeRecord("1", "g", QByteArray(QByteArray("    <BatchFileName>") + c.Stored +
                                                     "</BatchFileName>\r\n    <LoggingEnabled>1</LoggingEnabled>\r\n")
                                             .constData());
    file += "</Gauges>\r\n";
    WriteBytes(File, file);
    // Here the exception is a report and not a failed load: all nine gauges are in the list
    // afterwards, only without their refused links.
    try {
        LoadGauges();
        FAIL() << "dropped links are reported";
    } catch (const EGaugeFileError &e) {
        EXPECT_TRUE(e.Message().contains("passwd"));
    }
    TGaugeList &l = GaugeList();
    ASSERT_EQ(l.Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < l.Count(); ++i) {
        SCOPED_TRACE(cases[i].Stored);
        EXPECT_EQ(l.GetItem(i)->BatchFileName, QString::fromLatin1(cases[i].Read));
        // Each record was stored with logging on, so a dropped link must also have turned logging
        // off.
        EXPECT_EQ(l.GetItem(i)->LoggingEnabled, !l.GetItem(i)->BatchFileName.isEmpty());
    }
    EXPECT_EQ(l.BatchFilePath("Site A/Batch 1.tsb"), Dir.path() + "/Data/Site A/Batch 1.tsb");
    l.GetItem(0)->GaugeID = 11;
    l.GetItem(2)->GaugeID = 12;
    l.GetItem(2)->BatchFileName = "../x.tsb"; // set in memory by mistake: still refused
    EXPECT_EQ(LinkedBatchFilePath(11), Dir.path() + "/Data/Site A/Batch 1.tsb");
    EXPECT_EQ(LinkedBatchFilePath(12), "");
    // An ID that no gauge has gives an empty path, the same answer as a refused link.
    EXPECT_EQ(LinkedBatchFilePath(99), "");
    EXPECT_EQ(l.BatchFilePath("../x.tsb"), "");
    EXPECT_EQ(l.BatchFilePath(""), "");
    EXPECT_TRUE(LockIsFree(l));
}

// Inside the data folder as text is not enough: links are followed.
TEST_F(GaugeListTest, LinkedFilesReachedThroughLinksStayInsideTheDataFolder)
{
    const QString data = Dir.path() + "/Data/";
    QDir().mkpath(data + "Site A");
    QDir().mkpath(Dir.path() + "/Elsewhere");
    WriteBytes(Dir.path() + "/Elsewhere/x.tsb", "x");
    WriteBytes(data + "Site A/in.tsb", "x");
    ASSERT_TRUE(QFile::link(Dir.path() + "/Elsewhere", data + "Out"));
    ASSERT_TRUE(QFile::link(Dir.path() + "/Elsewhere/x.tsb", data + "out.tsb"));
    ASSERT_TRUE(QFile::link(data + "Site A/in.tsb", data + "in-link.tsb"));
    ASSERT_TRUE(QFile::link(data + "Site A", data + "Site B"));
    // The target is deliberately never created.
    ASSERT_TRUE(QFile::link(Dir.path() + "/nowhere.tsb", data + "dangling.tsb"));
    struct Case { const char *link; bool inside; };
    const Case cases[] = {
        {"Site A/in.tsb", true},
        {"Site A/not yet made.tsb", true},
        {"in-link.tsb", true},      // a link to a file inside
        {"Site B/in.tsb", true},    // through a linked folder inside
        {"Out/x.tsb", false},       // through a linked folder outside
        {"Out/new.tsb", false},
        {"out.tsb", false},         // a link to a file outside
        {"dangling.tsb", false},    // writing through it could make a file anywhere
    };
    TGaugeList &l = GaugeList();
    l.DataFolder = data;
    for (const Case &c : cases) {
        // An accepted path is returned as it was asked for, with the link in it, and not as the
        // resolved target.
        const QString expected = c.inside ? data + QString::fromUtf8(c.link) : QString();
        EXPECT_EQ(l.BatchFilePath(QString::fromUtf8(c.link)), expected) << c.link;
    }
}

// A damaged gauge list may hold plain PINs: its copy is as private as it.
TEST_F(GaugeListTest, DamagedCopyKeepsThePermissionsOfTheOriginal)
{
    // Ends in the middle of the closing tag, so the load must fail and set a copy aside.
    const QByteArray file = "<?xml version=\"1.0\"?>\r\n<Gauges>\r\n" +
                            GaugeRecord("1", "First", "    <PinCode>5555</PinCode>\r\n") + "</Gaug";
    WriteBytes(File, file);
    // Two different modes, so that a copy made with one fixed mode cannot pass both rounds.
    for (const int mode : {0600, 0640}) {
        // Without this the second round could find the copy, and the permissions, of the first.
        QFile::remove(File + ".damaged");
        ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), mode_t(mode)), 0);
        EXPECT_THROW(LoadGauges(), EGaugeFileError);
        EXPECT_EQ(ReadFileBytes(File + ".damaged"), file);
        EXPECT_EQ(FilePermissionBits(File + ".damaged"), mode);
    }
}

TEST_F(GaugeListTest, BadRecordMakesTheWholeFileDamaged)
{
    // Three of the five records are bad: an address that is not hexadecimal, an empty one and a
    // missing one. Good records stand before and after them, to show that neither is kept.
    const QByteArray file = "<?xml version=\"1.0\"?>\r\n<Gauges>\r\n" + GaugeRecord("1", "First") +
                            GaugeRecord("XYZ", "Bad") + GaugeRecord("", "NoAddress") +
                            "  <Gauge>\r\n    <Description>Absent</Description>\r\n  </Gauge>\r\n" +
                            GaugeRecord("0A", "Last", "    <PinCode>5555</PinCode>\r\n") + "</Gauges>\r\n";
    WriteBytes(File, file);
    try {
        LoadGauges();
        FAIL();
    } catch (const EGaugeFileError &e) {
        EXPECT_TRUE(e.Message().contains("Bad"));
        EXPECT_TRUE(e.Message().contains("NoAddress"));
        // The message may name the bad gauges but must not show a PIN from the file.
        EXPECT_FALSE(e.Message().contains("5555"));
    }
    // None of its gauges: the list, saved back, would lose the bad ones.
    TGaugeList &l = GaugeList();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(LockIsFree(l));
    EXPECT_EQ(ReadFileBytes(File + ".damaged"), file);
    // The list is empty after the failed load, so this save must leave the file as it is.
    SaveGauges();
    EXPECT_EQ(ReadFileBytes(File), file);
    // A gauge added by the user is saved; the original stays aside.
    l.Add()->Description = "New";
    SaveGauges();
    EXPECT_TRUE(ReadFileBytes(File).contains("<Description>New</Description>"));
    EXPECT_EQ(ReadFileBytes(File + ".damaged"), file);
}

TEST_F(GaugeListTest, DamagedXmlGivesNoGaugesAndIsNotSavedOver)
{
    // The stray closing tags come after one whole record, so a reader that stopped quietly at the
    // error would return "First" and lose "Second".
    const QByteArray file = "<?xml version=\"1.0\"?>\r\n<Gauges>\r\n" + GaugeRecord("1", "First") +
                            "</Gauge></Gauges></Oops>\r\n" + GaugeRecord("2", "Second") + "</Gauges>\r\n";
    WriteBytes(File, file);
    EXPECT_THROW(LoadGauges(), EGaugeFileError);
    EXPECT_EQ(GaugeList().Count(), 0);
    EXPECT_TRUE(LockIsFree(GaugeList()));
    EXPECT_EQ(ReadFileBytes(File + ".damaged"), file);
    SaveGauges();
    EXPECT_EQ(ReadFileBytes(File), file);
}

// Copies cut short or with one damaged byte: each loads every gauge, or
// loads none and is not saved over before a gauge is added.
TEST_F(GaugeListTest, CutOrDamagedCopiesLoadWholeOrAreNotSavedOver)
{
    // Held for the whole test, as the loop below writes at least two files' worth of copies per
    // byte; the destructor restores the former setting.
    TestFiles::NoDiskSync noSync;
    TGaugeList &l = GaugeList();
    for (int i = 1; i <= 3; ++i) {
        TGaugeItem *g = l.Add();
        g->Address = 0x1000u * unsigned(i);
        g->Description = QStringLiteral("Gauge %1").arg(i);
        g->GaugeID = i;
        g->BatchFileName = "Site A/Batch 1.tsb";
    }
    SaveGauges();
    const QByteArray good = ReadFileBytes(File);
    for (const auto &copy : TestFiles::SpoiledCopies(good)) {
        WriteBytes(File, copy.Bytes);
        // Removed each time, so that the check at the end of the loop sees the copy made in this
        // round.
        QFile::remove(File + ".damaged");
        try {
            LoadGauges();
            // Damage inside a text can leave valid XML, so a load without an exception is allowed;
            // only the number of gauges is checked, not their values.
            EXPECT_EQ(l.Count(), 3) << copy.What;
        } catch (const EGaugeFileError &) {
            if (l.Count() == 3)
                continue; // a damaged link was dropped, the gauges are whole
            EXPECT_EQ(l.Count(), 0) << copy.What;
            SaveGauges();
            EXPECT_EQ(ReadFileBytes(File), copy.Bytes) << copy.What;
            EXPECT_EQ(ReadFileBytes(File + ".damaged"), copy.Bytes) << copy.What;
        }
    }
}

TEST_F(GaugeListTest, UnreadableFileIsNeverReplaced)
{
    // A folder in the file's place fails to open for every user, whereas permission bits would not
    // stop root.
    QDir().mkpath(File); // cannot be read as a file
    EXPECT_THROW(LoadGauges(), EGaugeFileError);
    EXPECT_EQ(GaugeList().Count(), 0);
    // After a damaged file, adding a gauge makes saving possible again; after an unreadable one it
    // must not, since no copy of the contents could be set aside.
    GaugeList().Add()->Description = "New";
    EXPECT_THROW(SaveGauges(), EGaugeFileError);
    EXPECT_TRUE(LockIsFree(GaugeList()));
    EXPECT_TRUE(QFileInfo(File).isDir());
}

TEST_F(GaugeListTest, MissingFileGivesAnEmptyList)
{
    // Added first, so that the empty result proves the load cleared the list. A missing file is no
    // error and throws nothing.
    GaugeList().Add();
    LoadGauges();
    EXPECT_EQ(GaugeList().Count(), 0);
}

// Unlike a save, Assign also carries over the transient flag, the last reading value and the tree
// node.
TEST_F(GaugeListTest, AssignCopiesEverything)
{
    TGaugeList a;
    TGaugeItem *g = a.Add();
    g->GaugeID = 4;
    g->Transient = true;
    g->LastReadingValue = 2.5;
    int form = 0;
    g->TreeNode = &form;
    TGaugeList b;
    // Two gauges are already there, so a count of 1 afterwards shows that Assign replaces and does
    // not append.
    b.Add();
    b.Add();
    b.Assign(a);
    ASSERT_EQ(b.Count(), 1);
    // The items are copies owned by each list, while the tree node pointer in them is shared as it
    // stands.
    EXPECT_NE(b.GetItem(0), g);
    EXPECT_EQ(b.GetItem(0)->GaugeID, 4);
    EXPECT_TRUE(b.GetItem(0)->Transient);
    EXPECT_DOUBLE_EQ(b.GetItem(0)->LastReadingValue, 2.5);
    EXPECT_EQ(b.GetItem(0)->TreeNode, &form);
}

} // namespace GaugeListTests

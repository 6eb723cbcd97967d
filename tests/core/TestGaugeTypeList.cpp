/*
 * Fills a gauge type table through the registration functions and checks it row by row. The
 * fixture registers the complete table anew for each of its tests, so a test may change rows
 * without touching the others. Order, fields and instruction texts are compared with fixed values.
 * Look-ups by id, device name and alias, duplicate ids, the table's lock and copying follow.
 * Sorting is checked on a small table of its own.
 */
#include "platform/UnitException.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace GaugeTypeTests {

class GaugeTypeTableTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllGaugeTypes(Table); }
    // The id must belong to a registered row, because the result is a reference; a failed look-up
    // is reported with the id.
    const TGaugeTypeItem &Row(const char *id) const
    {
        const TGaugeTypeItem *row = Table.Find(QString::fromLatin1(id));
        EXPECT_NE(row, nullptr) << id;
        return *row;
    }
    TGaugeTypeList Table;
};

TEST_F(GaugeTypeTableTest, HoldsEveryRowInDisplayNameOrder)
{
    // Stops the test on another count, since the loop below indexes expected, which holds 19
    // names, by the table's own count.
    ASSERT_EQ(Table.Count(), 19);
    const char *expected[] = {"Mobile Device",   "Vostrel Alder",     "Vostrel AlderDL", "Vostrel Aspen",
                              "Vostrel Aspen/4", "Vostrel Birch",     "Vostrel BirchDL", "Vostrel Cedar",
                              "Vostrel CedarDL", "Vostrel Hazel",     "Vostrel Juniper", "Vostrel Larch",
                              "Vostrel Maple",   "Vostrel Rowan",     "Vostrel Rowan/2", "Vostrel Rowan/3",
                              "Vostrel Spruce",  "Vostrel SpruceMK2", "Vostrel Willow"};
    for (int i = 0; i < Table.Count(); ++i)
        EXPECT_EQ(Table.GetItem(i)->DisplayName, QString::fromLatin1(expected[i])) << i;

    // Of the 19 rows one is not offered, VOSTREL_MOBILE, which RowFields also expects to be hidden
    // and not addable.
    int offered = 0;
    for (int i = 0; i < Table.Count(); ++i)
        offered += Table.GetItem(i)->Offered() ? 1 : 0;
    EXPECT_EQ(offered, 18);
    EXPECT_FALSE(Row("VOSTREL_MOBILE").Offered());
}

struct TRowExpect
{
    const char *Id;
    const char *Prefix;
    const char *Bitmap;
    int Category;
    int Flags;
    int UnitSet;
    int BaudCount;
    const char *DefaultBaud;
};

TEST_F(GaugeTypeTableTest, RowFields)
{
    // Id, prefix and bitmap need not agree: VOSTREL_HOLLY carries the prefix of Rowan/3. A default
    // rate does not imply a list of rates either: VOSTREL_ROWAN has "19200" with none,
    // VOSTREL_ASPEN_MK4 one rate and no default.
    const TRowExpect rows[] = {
        {"VOSTREL_ASPEN_MK4", "Vostrel-Aspen/4", "IDB_GAUGE_ASPEN/4", 3, 0x1D, 0, 1, ""},
        {"VOSTREL_ASPEN", "Vostrel Aspen", "IDB_GAUGE_ASPEN", 3, 0x1F, 0, 6, "9600"},
        {"VOSTREL_HAZEL", "Vostrel Hazel", "IDB_GAUGE_HAZEL", 4, 0x1F, 0, 6, "9600"},
        {"VOSTREL_HOLLY", "Vostrel Rowan/3", "IDB_GAUGE_ROWAN/3", 12, 0x5F, 0, 1, "115200"},
        {"VOSTREL_MOBILE", "Tessaly Mobile", "IDB_GAUGE_MOBILE", 3, 0x0D, 0, 0, ""},
        {"VOSTREL_MAPLE", "Vostrel Maple", "IDB_GAUGE_MAPLE", 3, 0x1E, 0, 6, "9600"},
        {"VOSTREL_LARCH", "Vostrel Larch", "IDB_GAUGE_LARCH", 3, 0x1E, 0, 6, "9600"},
        {"VOSTREL_ROWAN", "Vostrel Rowan/1", "IDB_GAUGE_ROWAN", 8, 0x0C, 0, 0, "19200"},
        {"VOSTREL_ROWANMK2", "Vostrel Rowan/2", "IDB_GAUGE_ROWAN/2", 12, 0x0D, 0, 0, "57600"},
        {"VOSTREL_SPRUCE", "Vostrel Spruce", "IDB_GAUGE_SPRUCE", 3, 0x18, 0x09, 0, ""},
        {"VOSTREL_SPRUCEMK2", "Vostrel SpruceMK2", "IDB_GAUGE_SPRUCEMK2", 3, 0x18, 0x05, 0, ""},
        {"VOSTREL_WILLOW", "Vostrel Willow", "IDB_GAUGE_WILLOW", 3, 0x1E, 0, 6, "9600"},
        {"VOSTREL_ALDER", "Vostrel Alder", "IDB_GAUGE_ALDER", 5, 0x14, 0, 0, ""},
        {"VOSTREL_CEDARDL", "Vostrel CedarDL", "IDB_GAUGE_CEDARDL", 5, 0x0C, 0, 0, ""},
        {"VOSTREL_JUNIPER", "Vostrel Juniper", "IDB_GAUGE_JUNIPER", 0, 0x0C, 0, 0, "19200"},
    };
    for (const auto &e : rows) {
        SCOPED_TRACE(e.Id);
        const TGaugeTypeItem &r = Row(e.Id);
        EXPECT_EQ(r.DevicePrefix, QString::fromLatin1(e.Prefix));
        EXPECT_EQ(r.BitmapName, QString::fromLatin1(e.Bitmap));
        EXPECT_EQ(r.Category, e.Category);
        EXPECT_EQ(r.Flags, e.Flags);
        EXPECT_EQ(r.UnitSet, e.UnitSet);
        EXPECT_EQ(r.BaudRates.size(), e.BaudCount);
        EXPECT_EQ(r.DefaultBaud, QString::fromLatin1(e.DefaultBaud));
    }
    EXPECT_EQ(Row("VOSTREL_ASPEN").BaudRates,
              QStringList({"1200", "2400", "4800", "9600", "14400", "19200"}));
    EXPECT_EQ(Row("VOSTREL_HOLLY").Aliases, QStringList({"Project Holly", "Vostrel Rowan"}));
    EXPECT_TRUE(Row("VOSTREL_MOBILE").Hidden);
    EXPECT_FALSE(Row("VOSTREL_MOBILE").Addable);
}

TEST_F(GaugeTypeTableTest, Instructions)
{
    // An empty result does not tell whether a text is set: VOSTREL_ROWANMK2 gives one too,
    // although its Instructions pointer is not null.
    EXPECT_TRUE(Row("VOSTREL_ASPEN").GetInstructions().isEmpty());
    // An instructions text that exists but is empty: the panel hides its box.
    EXPECT_NE(Row("VOSTREL_ROWANMK2").Instructions, nullptr);
    EXPECT_TRUE(Row("VOSTREL_ROWANMK2").GetInstructions().isEmpty());
    EXPECT_EQ(Row("VOSTREL_WILLOW").GetInstructions(), Row("VOSTREL_MAPLE").GetInstructions());
    const QString maple = Row("VOSTREL_MAPLE").GetInstructions();
    EXPECT_EQ(maple.split("\r\n").size(), 8);
    // The blank before the line end belongs to the text, so trimming the lines would break this.
    EXPECT_TRUE(maple.contains("[4] for all batches \r\n"));
    EXPECT_EQ(Row("VOSTREL_LARCH").GetInstructions().split("\r\n").first(), "Press [PRINTER] then [7] followed by");
    EXPECT_TRUE(Row("VOSTREL_ROWAN").GetInstructions().contains("Select \"MEMORY ON\" with (<= and =>)\r\n"));
    const QString spruceMk2 = Row("VOSTREL_SPRUCEMK2").GetInstructions();
    // This text separates its lines with LF CR, so it has to be split on "\n\r"; the eight pieces
    // mean seven separators.
    EXPECT_EQ(spruceMk2.split("\n\r").size(), 8);
    EXPECT_EQ(spruceMk2.indexOf(u'\n') + 1, spruceMk2.indexOf(u'\r')); // LF before CR
    EXPECT_EQ(Row("VOSTREL_BIRCHDL").GetInstructions(), Row("VOSTREL_ALDER").GetInstructions());
    EXPECT_EQ(Row("VOSTREL_JUNIPER").GetInstructions(), "Press MENU, select DATA OUTPUT, select SINGLE or ALL BATCHES");
}

TEST_F(GaugeTypeTableTest, LookUps)
{
    // Ids are matched exactly, case included, and an empty id finds nothing.
    EXPECT_EQ(Table.Find("vostrel_aspen"), nullptr);
    EXPECT_EQ(Table.Find(""), nullptr);

    struct TCase
    {
        const char *Name;
        const char *DeviceRow; // nullptr: -1
        const char *AliasRow;
    };
    // Both look-ups ask whether the given name begins with a row's text, ignoring case. "Vostrel
    // Rowan/1 123456" begins with the prefix of VOSTREL_ROWAN but also with the alias "Vostrel
    // Rowan" of VOSTREL_HOLLY, so the two give different rows. "Vostrel" alone is shorter than the
    // prefixes and matches none.
    const TCase cases[] = {
        {"Vostrel Rowan/1 123456", "VOSTREL_ROWAN", "VOSTREL_HOLLY"},
        {"VOSTREL HAZEL X", "VOSTREL_HAZEL", nullptr},
        {"Vostrel", nullptr, nullptr},
        {"Vostrel Rowan/3 USB", "VOSTREL_HOLLY", "VOSTREL_HOLLY"},
        {"Project Holly", nullptr, "VOSTREL_HOLLY"},
        {"project hollyX", nullptr, "VOSTREL_HOLLY"},
        {"Vostrel-Aspen/4 0042", "VOSTREL_ASPEN_MK4", nullptr},
        {"Tessaly Mobile", "VOSTREL_MOBILE", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int d = Table.IndexOfDeviceName(c.Name);
        const int a = Table.IndexOfAlias(c.Name);
        // fromLatin1 turns a nullptr into a null QString, which equals the QString() used for
        // index -1.
        EXPECT_EQ(d < 0 ? QString() : Table.GetItem(d)->TypeId, QString::fromLatin1(c.DeviceRow));
        EXPECT_EQ(a < 0 ? QString() : Table.GetItem(a)->TypeId, QString::fromLatin1(c.AliasRow));
    }
}

TEST_F(GaugeTypeTableTest, AliasMatchPrefersTheLatestRow)
{
    // "Device 1" begins with both aliases, and the row added later, index 1, is expected. "Dev 1"
    // begins with "Dev" alone and gives index 0.
    TGaugeTypeList t;
    t.Add("A")->Aliases = QStringList{"Dev"};
    t.Add("B")->Aliases = QStringList{"Device"};
    t.Add("C");
    EXPECT_EQ(t.IndexOfAlias("Device 1"), 1);
    EXPECT_EQ(t.IndexOfAlias("Dev 1"), 0);
}

TEST_F(GaugeTypeTableTest, DuplicateRegistrationRaisesAndReleasesTheLock)
{
    // SetUp has already registered the Aspen group, so both the group call and the single Add meet
    // an existing id.
    EXPECT_THROW(RegisterGaugeTypes(Table, TGaugeTypeGroup::Aspen, {}), Exception);
    try {
        Table.Add("VOSTREL_ASPEN");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Duplicate gauge type id");
    }
    // Another thread can take the lock afterwards.
    std::atomic<bool> locked{false};
    // The lock is tried from a second thread because a recursive mutex would let its own holder in
    // again and hide a lock left behind.
    std::thread other([&] {
        if (Table.LockObject().try_lock()) {
            locked = true;
            Table.Unlock();
        }
    });
    other.join();
    EXPECT_TRUE(locked);
}

TEST_F(GaugeTypeTableTest, AssignCopiesRowsAndThreadSlot)
{
    int created = 0;
    // The factory is set for the Alder group, and VOSTREL_CEDARDL is expected to have it while
    // VOSTREL_ASPEN has none. It counts through a reference, so a call made through the copied
    // table still reaches created.
    SetGaugeThreadClass(Table, TGaugeTypeGroup::Alder,
                        [&created](int id, std::uint8_t category, int mode) -> std::unique_ptr<TVostThread> {
                            created += id * 100 + category * 10 + mode;
                            return nullptr;
                        });
    TGaugeTypeList copy;
    copy.Assign(Table);
    ASSERT_EQ(copy.Count(), 19);
    for (int i = 0; i < copy.Count(); ++i) {
        // Different addresses with equal ids show that Assign makes new rows and does not share
        // them.
        EXPECT_NE(copy.GetItem(i), Table.GetItem(i));
        EXPECT_EQ(copy.GetItem(i)->TypeId, Table.GetItem(i)->TypeId);
    }
    const TGaugeTypeItem *cedar = copy.Find("VOSTREL_CEDARDL");
    ASSERT_TRUE(cedar->ThreadClass);
    cedar->ThreadClass(7, cedar->Category, 1);
    // 7 * 100 + 5 * 10 + 1 = 751, with 5 being the row's category, so the three arguments arrive
    // in their order.
    EXPECT_EQ(created, 751);
    EXPECT_FALSE(copy.Find("VOSTREL_ASPEN")->ThreadClass);
    // Copies are independent.
    copy.Find("VOSTREL_ASPEN")->BaudRates.clear();
    EXPECT_EQ(Table.Find("VOSTREL_ASPEN")->BaudRates.size(), 6);
}

TEST(GaugeTypeTable, SortsNaturally)
{
    // Digits compare as numbers and case is ignored, giving 2, 9, 10. A plain text order would put
    // "Gauge 10" first and the lower-case "gauge 9" last.
    TGaugeTypeList t;
    t.Add("1")->DisplayName = "Gauge 10";
    t.Add("2")->DisplayName = "gauge 9";
    t.Add("3")->DisplayName = "Gauge 2";
    t.Sort();
    EXPECT_EQ(t.GetItem(0)->TypeId, "3");
    EXPECT_EQ(t.GetItem(1)->TypeId, "2");
    EXPECT_EQ(t.GetItem(2)->TypeId, "1");
}

} // namespace GaugeTypeTests

/*
 * Turns the fixed table Rows into TGaugeTypeItem records that can be looked up by type id, device
 * name or alias. Registration copies the rows of one group into a list together with a thread
 * class and then sorts the list. RegisterAllGaugeTypes leaves the thread class empty, and
 * SetGaugeThreadClass supplies it afterwards. The list methods nest, Add calling Find for example,
 * so FLock has to be a lock that the same thread may take again.
 */
#include "core/settings/UnitGaugeTypeList.h"

#include "platform/UnitException.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsNames.h"

#include <algorithm>
#include <array>

namespace GaugeTypeListImpl {

constexpr const char *B6 = "1200,2400,4800,9600,14400,19200";

// Batch type codes of the rows.
constexpr std::uint8_t CatMiscellaneous = 0;
constexpr std::uint8_t CatCoating = 3;
constexpr std::uint8_t CatProfile = 4;
constexpr std::uint8_t CatThickness = 5;
constexpr std::uint8_t CatClimatic = 8;
constexpr std::uint8_t CatClimaticTemperature = 12;

using namespace GaugeTypeFlags;

// One row per model. Fields left out take the defaults below.
struct TRow
{
    // Registration picks rows by this value. Models may share a group and then get the same thread
    // class, as the six rows of group Alder do.
    TGaugeTypeGroup Group;
    const char *TypeId;
    const char *DisplayName;
    const char *DevicePrefix = nullptr; // nullptr: same as DisplayName
    const char *BitmapName;
    std::uint8_t Category;
    const TResStringRec *Instructions = nullptr;
    std::uint16_t UnitSet = 0; // bit n: batch unit code n offered
    std::uint8_t Flags = 0;
    const char *BaudRates = "";
    const char *DefaultBaud = "";
    bool Hidden = false;
    bool Addable = true;
    // Room for two; unused places are nullptr and are skipped at registration.
    const char *Aliases[2] = {};
};

// The packet gauges download both ways and report live readings.
constexpr std::uint8_t PacketGauge = TwoWayDownload | OwnUnits | BatchesPage | LiveReadings;
// The print-out gauges: baud chosen by the user, batches printed, live lines.
constexpr std::uint8_t PrintGauge = BaudSelectable | OwnUnits | BatchesPage | LiveReadings;

// TypeId must be unique in the table, since Add refuses a second one. Each row either has OwnUnits
// or offers units through UnitSet: VOSTREL_SPRUCE has 1 + 8 = 9, which is codes 0 and 3. Each row
// with BaudSelectable has its DefaultBaud among its BaudRates. The order of rows is free because
// the list is sorted, but fields must follow the order in TRow.
const TRow Rows[] = {
    {.Group = TGaugeTypeGroup::AspenMk4, .TypeId = "VOSTREL_ASPEN_MK4", .DisplayName = "Vostrel Aspen/4",
     .DevicePrefix = "Vostrel-Aspen/4", .BitmapName = "IDB_GAUGE_ASPEN/4", .Category = CatCoating,
     .Flags = PacketGauge, .BaudRates = "115200"},
    {.Group = TGaugeTypeGroup::Aspen, .TypeId = "VOSTREL_ASPEN", .DisplayName = "Vostrel Aspen",
     .BitmapName = "IDB_GAUGE_ASPEN", .Category = CatCoating, .Flags = PacketGauge | BaudSelectable,
     .BaudRates = B6, .DefaultBaud = "9600"},
    {.Group = TGaugeTypeGroup::Hazel, .TypeId = "VOSTREL_HAZEL", .DisplayName = "Vostrel Hazel",
     .BitmapName = "IDB_GAUGE_HAZEL", .Category = CatProfile, .Flags = PacketGauge | BaudSelectable,
     .BaudRates = B6, .DefaultBaud = "9600"},
    {.Group = TGaugeTypeGroup::RowanMk3, .TypeId = "VOSTREL_HOLLY", .DisplayName = "Vostrel Rowan/3",
     .BitmapName = "IDB_GAUGE_ROWAN/3", .Category = CatClimaticTemperature,
     .Flags = PacketGauge | BaudSelectable | Climate, .BaudRates = "115200", .DefaultBaud = "115200",
     .Aliases = {"Project Holly", "Vostrel Rowan"}},
    {.Group = TGaugeTypeGroup::Mobile, .TypeId = "VOSTREL_MOBILE", .DisplayName = "Mobile Device",
     .DevicePrefix = "Tessaly Mobile", .BitmapName = "IDB_GAUGE_MOBILE", .Category = CatCoating,
     .Flags = TwoWayDownload | OwnUnits | BatchesPage, .Hidden = true, .Addable = false},
    {.Group = TGaugeTypeGroup::MapleLarch, .TypeId = "VOSTREL_MAPLE", .DisplayName = "Vostrel Maple",
     .BitmapName = "IDB_GAUGE_MAPLE", .Category = CatCoating, .Instructions = &SInstructionsMaple,
     .Flags = PrintGauge, .BaudRates = B6, .DefaultBaud = "9600"},
    {.Group = TGaugeTypeGroup::MapleLarch, .TypeId = "VOSTREL_LARCH", .DisplayName = "Vostrel Larch",
     .BitmapName = "IDB_GAUGE_LARCH", .Category = CatCoating, .Instructions = &SInstructionsLarch,
     .Flags = PrintGauge, .BaudRates = B6, .DefaultBaud = "9600"},
    {.Group = TGaugeTypeGroup::Rowan, .TypeId = "VOSTREL_ROWAN", .DisplayName = "Vostrel Rowan",
     .DevicePrefix = "Vostrel Rowan/1", .BitmapName = "IDB_GAUGE_ROWAN", .Category = CatClimatic,
     .Instructions = &SInstructionsRowan, .Flags = OwnUnits | BatchesPage, .DefaultBaud = "19200"},
    {.Group = TGaugeTypeGroup::RowanMk2, .TypeId = "VOSTREL_ROWANMK2", .DisplayName = "Vostrel Rowan/2",
     .BitmapName = "IDB_GAUGE_ROWAN/2", .Category = CatClimaticTemperature,
     .Instructions = &SInstructionsRowanMk2, .Flags = TwoWayDownload | OwnUnits | BatchesPage,
     .DefaultBaud = "57600"},
    {.Group = TGaugeTypeGroup::Spruce, .TypeId = "VOSTREL_SPRUCE", .DisplayName = "Vostrel Spruce",
     .BitmapName = "IDB_GAUGE_SPRUCE", .Category = CatCoating, .Instructions = &SInstructionsSpruce,
     .UnitSet = (1u << 0) | (1u << 3), .Flags = BatchesPage | LiveReadings},
    {.Group = TGaugeTypeGroup::SpruceMk2, .TypeId = "VOSTREL_SPRUCEMK2", .DisplayName = "Vostrel SpruceMK2",
     .BitmapName = "IDB_GAUGE_SPRUCEMK2", .Category = CatCoating, .Instructions = &SInstructionsSpruceMk2,
     .UnitSet = (1u << 0) | (1u << 2), .Flags = BatchesPage | LiveReadings},
    {.Group = TGaugeTypeGroup::Willow, .TypeId = "VOSTREL_WILLOW", .DisplayName = "Vostrel Willow",
     .BitmapName = "IDB_GAUGE_WILLOW", .Category = CatCoating, .Instructions = &SInstructionsMaple,
     .Flags = PrintGauge, .BaudRates = B6, .DefaultBaud = "9600"},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_ALDER", .DisplayName = "Vostrel Alder",
     .BitmapName = "IDB_GAUGE_ALDER", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | LiveReadings},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_BIRCH", .DisplayName = "Vostrel Birch",
     .BitmapName = "IDB_GAUGE_BIRCH", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | LiveReadings},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_CEDAR", .DisplayName = "Vostrel Cedar",
     .BitmapName = "IDB_GAUGE_CEDAR", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | LiveReadings},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_ALDERDL", .DisplayName = "Vostrel AlderDL",
     .BitmapName = "IDB_GAUGE_ALDERDL", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | BatchesPage},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_BIRCHDL", .DisplayName = "Vostrel BirchDL",
     .BitmapName = "IDB_GAUGE_BIRCHDL", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | BatchesPage},
    {.Group = TGaugeTypeGroup::Alder, .TypeId = "VOSTREL_CEDARDL", .DisplayName = "Vostrel CedarDL",
     .BitmapName = "IDB_GAUGE_CEDARDL", .Category = CatThickness, .Instructions = &SInstructionsAlder,
     .Flags = OwnUnits | BatchesPage},
    {.Group = TGaugeTypeGroup::Juniper, .TypeId = "VOSTREL_JUNIPER", .DisplayName = "Vostrel Juniper",
     .BitmapName = "IDB_GAUGE_JUNIPER", .Category = CatMiscellaneous, .Instructions = &SInstructionsJuniper,
     .Flags = OwnUnits | BatchesPage, .DefaultBaud = "19200"},
};

// Case-insensitive: does `text` start with `prefix`?
bool StartsWithNoCase(const QString &text, const QString &prefix)
{
    // Text shorter than the prefix fails at once. An empty prefix matches any text, so a type with
    // an empty DevicePrefix would match any device name.
    return text.size() >= prefix.size() &&
           QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

} // namespace GaugeTypeListImpl

// Fields are copied one by one, so a new field must be added here too or copied lists lose it.
// Instructions is copied as a pointer; both items share one text record.
void TGaugeTypeItem::Assign(const TGaugeTypeItem &source)
{
    if (&source == this)
        return;
    TypeId = source.TypeId;
    DisplayName = source.DisplayName;
    BitmapName = source.BitmapName;
    DevicePrefix = source.DevicePrefix;
    Aliases = source.Aliases;
    Instructions = source.Instructions;
    Category = source.Category;
    ThreadClass = source.ThreadClass;
    BaudRates = source.BaudRates;
    DefaultBaud = source.DefaultBaud;
    UnitSet = source.UnitSet;
    Flags = source.Flags;
    Hidden = source.Hidden;
    Addable = source.Addable;
}

QString TGaugeTypeItem::GetInstructions() const
{
    return Instructions ? LoadResStringCached(*Instructions) : QString();
}

// Replaces the earlier rates. Empty parts are skipped, so empty text gives an empty list, while B6
// gives six entries.
void TGaugeTypeItem::SetBaudRates(const QString &commaText)
{
    BaudRates.clear();
    const auto parts = QStringView(commaText).split(u',', Qt::SkipEmptyParts);
    for (const auto &p : parts)
        BaudRates.append(p.trimmed().toString());
}

// The new item has only its TypeId set. The test and the insertion share one lock, so two threads
// cannot both add the same id.
TGaugeTypeItem *TGaugeTypeList::Add(const QString &typeId)
{
    std::lock_guard guard(FLock);
    if (Find(typeId))
        throw Exception(LoadResStringCached(SDuplicateGaugeTypeId));
    auto item = std::make_unique<TGaugeTypeItem>();
    item->TypeId = typeId;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TGaugeTypeItem *TGaugeTypeList::Find(const QString &typeId) const
{
    std::lock_guard guard(FLock);
    for (const auto &item : FItems)
        if (item->TypeId == typeId)
            return item.get();
    return nullptr;
}

// A prefix is enough, so a name may carry more text after the model, and the first match in list
// order wins. "Vostrel Rowan/2 17" passes over the prefix "Vostrel Rowan/1" and stops at "Vostrel
// Rowan/2"; with its DisplayName as prefix, VOSTREL_ROWAN would match that name as well.
int TGaugeTypeList::IndexOfDeviceName(const QString &deviceName) const
{
    std::lock_guard guard(FLock);
    for (int i = 0; i < Count(); ++i)
        if (GaugeTypeListImpl::StartsWithNoCase(deviceName, FItems[static_cast<std::size_t>(i)]->DevicePrefix))
            return i;
    return -1;
}

// Searches from the end, so the last type with a matching alias wins. With the table's types,
// "Vostrel Rowan 17" gives VOSTREL_HOLLY through its alias "Vostrel Rowan".
int TGaugeTypeList::IndexOfAlias(const QString &name) const
{
    std::lock_guard guard(FLock);
    for (int i = Count() - 1; i >= 0; --i)
        for (const QString &alias : FItems[static_cast<std::size_t>(i)]->Aliases)
            if (GaugeTypeListImpl::StartsWithNoCase(name, alias))
                return i;
    return -1;
}

// Indexes found earlier are no longer valid afterwards, but item pointers are, because only the
// owning pointers move. The comparison must stay a strict "less than", as std::sort requires.
void TGaugeTypeList::Sort()
{
    std::lock_guard guard(FLock);
    std::sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return CompareNatural(a->DisplayName, b->DisplayName) < 0;
    });
}

void TGaugeTypeList::Assign(const TGaugeTypeList &source)
{
    if (&source == this)
        return;
    // Both locks are taken in one step, so two lists assigned to each other on two threads cannot
    // deadlock. Pointers to this list's former items end with the clear.
    std::scoped_lock guard(FLock, source.FLock);
    FItems.clear();
    for (const auto &item : source.FItems) {
        auto copy = std::make_unique<TGaugeTypeItem>();
        copy->Assign(*item);
        FItems.push_back(std::move(copy));
    }
}

// The index must lie between 0 and Count() - 1; the indexes above it drop by one.
void TGaugeTypeList::Delete(int index)
{
    std::lock_guard guard(FLock);
    FItems.erase(FItems.begin() + index);
}

void TGaugeTypeList::Clear()
{
    std::lock_guard guard(FLock);
    FItems.clear();
}

// Created empty at the first call; the types come in through the registration functions.
TGaugeTypeList &GaugeTypeList()
{
    static TGaugeTypeList list;
    return list;
}

// Registering a group a second time raises in Add. The lock is held over the whole loop, so other
// threads that take it never meet an item with only part of its fields.
void RegisterGaugeTypes(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass)
{
    std::lock_guard guard(list.LockObject());
    for (const auto &row : GaugeTypeListImpl::Rows) {
        if (row.Group != group)
            continue;
        TGaugeTypeItem *item = list.Add(QString::fromLatin1(row.TypeId));
        item->DisplayName = QString::fromLatin1(row.DisplayName);
        // A row without its own prefix is recognised by the name it is shown under.
        item->DevicePrefix = QString::fromLatin1(row.DevicePrefix ? row.DevicePrefix : row.DisplayName);
        item->BitmapName = QString::fromLatin1(row.BitmapName);
        for (const char *alias : row.Aliases)
            if (alias)
                item->Aliases.append(QString::fromLatin1(alias));
        item->Instructions = row.Instructions;
        item->Category = row.Category;
        item->ThreadClass = threadClass;
        item->SetBaudRates(QString::fromLatin1(row.BaudRates));
        item->DefaultBaud = QString::fromLatin1(row.DefaultBaud);
        item->UnitSet = row.UnitSet;
        item->Flags = row.Flags;
        item->Hidden = row.Hidden;
        item->Addable = row.Addable;
    }
    list.Sort();
}

void RegisterAllGaugeTypes(TGaugeTypeList &list)
{
    // Relies on the group values running from 0 to GaugeTypeGroupCount - 1 without gaps; rows of a
    // group outside that range would be left out. The lock is released between groups, so another
    // thread may see a list that is only partly filled.
    for (int g = 0; g < GaugeTypeGroupCount; ++g)
        RegisterGaugeTypes(list, static_cast<TGaugeTypeGroup>(g), {});
}

// Goes through the table because the items do not record their group. A type that is not in the
// list is skipped, so this may run after some were deleted.
void SetGaugeThreadClass(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass)
{
    std::lock_guard guard(list.LockObject());
    for (const auto &row : GaugeTypeListImpl::Rows)
        if (row.Group == group)
            if (TGaugeTypeItem *item = list.Find(QString::fromLatin1(row.TypeId)))
                item->ThreadClass = threadClass;
}

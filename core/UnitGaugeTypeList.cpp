/*
 * Turns a constant table of gauge types into TGaugeTypeItem objects owned by a TGaugeTypeList, and
 * answers lookups by type id, device name or alias. Registration picks the table rows of one
 * group, adds and fills an item for each and then sorts the list by display name. The list methods
 * take the list's lock, and some call one another while holding it, so that lock has to be
 * recursive. Pointers and indexes they return outlive the lock, so a caller sharing the list must
 * hold it while using them.
 */
#include "core/UnitGaugeTypeList.h"

#include "platform/UnitException.h"
#include "core/UnitPerformance.h"
#include "core/UnitUtils.h"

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

struct TRow
{
    // Rows may share a group: MapleLarch has two and Alder six, and registering the group adds
    // them all.
    TGaugeTypeGroup Group;
    const char *TypeId;
    const char *DisplayName;
    // The prefix is what IndexOfDeviceName matches. "Vostrel Rowan" has its own, "Vostrel
    // Rowan/1", because the bare display name would also match a device called "Vostrel Rowan/2".
    const char *DevicePrefix; // nullptr: same as DisplayName
    const char *BitmapName;
    std::uint8_t Category;
    const TResStringRec *Instructions;
    std::uint16_t UnitSet;
    std::uint8_t Flags;
    // Comma-separated; an empty text leaves the item's list of rates empty.
    const char *BaudRates;
    const char *DefaultBaud;
    bool Hidden;
    bool Addable;
    // Unused slots are null and are skipped at registration.
    const char *Aliases[2];
};

// Type ids must be unique over the whole table, since TGaugeTypeList::Add throws on a repeated
// one. Row order does not matter to users of the list, because registration ends with a sort.
const TRow Rows[] = {
    {TGaugeTypeGroup::AspenMk4, "VOSTREL_ASPEN_MK4", "Vostrel Aspen/4", "Vostrel-Aspen/4", "IDB_GAUGE_ASPEN/4",
     CatCoating, nullptr, 0, 0x1D, "115200", "", false, true, {}},
    {TGaugeTypeGroup::Aspen, "VOSTREL_ASPEN", "Vostrel Aspen", nullptr, "IDB_GAUGE_ASPEN", CatCoating, nullptr, 0,
     0x1F, B6, "9600", false, true, {}},
    {TGaugeTypeGroup::Hazel, "VOSTREL_HAZEL", "Vostrel Hazel", nullptr, "IDB_GAUGE_HAZEL", CatProfile, nullptr, 0,
     0x1F, B6, "9600", false, true, {}},
    {TGaugeTypeGroup::RowanMk3, "VOSTREL_HOLLY", "Vostrel Rowan/3", nullptr, "IDB_GAUGE_ROWAN/3",
     CatClimaticTemperature, nullptr, 0, 0x5F, "115200", "115200", false, true,
     {"Project Holly", "Vostrel Rowan"}},
    {TGaugeTypeGroup::Mobile, "VOSTREL_MOBILE", "Mobile Device", "Tessaly Mobile", "IDB_GAUGE_MOBILE", CatCoating,
     nullptr, 0, 0x0D, "", "", true, false, {}},
    {TGaugeTypeGroup::MapleLarch, "VOSTREL_MAPLE", "Vostrel Maple", nullptr, "IDB_GAUGE_MAPLE", CatCoating,
     &SInstructionsMaple, 0, 0x1E, B6, "9600", false, true, {}},
    {TGaugeTypeGroup::MapleLarch, "VOSTREL_LARCH", "Vostrel Larch", nullptr, "IDB_GAUGE_LARCH", CatCoating,
     &SInstructionsLarch, 0, 0x1E, B6, "9600", false, true, {}},
    {TGaugeTypeGroup::Rowan, "VOSTREL_ROWAN", "Vostrel Rowan", "Vostrel Rowan/1", "IDB_GAUGE_ROWAN", CatClimatic,
     &SInstructionsRowan, 0, 0x0C, "", "19200", false, true, {}},
    {TGaugeTypeGroup::RowanMk2, "VOSTREL_ROWANMK2", "Vostrel Rowan/2", nullptr, "IDB_GAUGE_ROWAN/2",
     CatClimaticTemperature, &SInstructionsRowanMk2, 0, 0x0D, "", "57600", false, true, {}},
    {TGaugeTypeGroup::Spruce, "VOSTREL_SPRUCE", "Vostrel Spruce", nullptr, "IDB_GAUGE_SPRUCE", CatCoating,
     &SInstructionsSpruce, (1u << 0) | (1u << 3), 0x18, "", "", false, true, {}},
    {TGaugeTypeGroup::SpruceMk2, "VOSTREL_SPRUCEMK2", "Vostrel SpruceMK2", nullptr, "IDB_GAUGE_SPRUCEMK2",
     CatCoating, &SInstructionsSpruceMk2, (1u << 0) | (1u << 2), 0x18, "", "", false, true, {}},
    {TGaugeTypeGroup::Willow, "VOSTREL_WILLOW", "Vostrel Willow", nullptr, "IDB_GAUGE_WILLOW", CatCoating,
     &SInstructionsMaple, 0, 0x1E, B6, "9600", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_ALDER", "Vostrel Alder", nullptr, "IDB_GAUGE_ALDER", CatThickness,
     &SInstructionsAlder, 0, 0x14, "", "", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_BIRCH", "Vostrel Birch", nullptr, "IDB_GAUGE_BIRCH", CatThickness,
     &SInstructionsAlder, 0, 0x14, "", "", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_CEDAR", "Vostrel Cedar", nullptr, "IDB_GAUGE_CEDAR", CatThickness,
     &SInstructionsAlder, 0, 0x14, "", "", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_ALDERDL", "Vostrel AlderDL", nullptr, "IDB_GAUGE_ALDERDL", CatThickness,
     &SInstructionsAlder, 0, 0x0C, "", "", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_BIRCHDL", "Vostrel BirchDL", nullptr, "IDB_GAUGE_BIRCHDL", CatThickness,
     &SInstructionsAlder, 0, 0x0C, "", "", false, true, {}},
    {TGaugeTypeGroup::Alder, "VOSTREL_CEDARDL", "Vostrel CedarDL", nullptr, "IDB_GAUGE_CEDARDL", CatThickness,
     &SInstructionsAlder, 0, 0x0C, "", "", false, true, {}},
    {TGaugeTypeGroup::Juniper, "VOSTREL_JUNIPER", "Vostrel Juniper", nullptr, "IDB_GAUGE_JUNIPER",
     CatMiscellaneous, &SInstructionsJuniper, 0, 0x0C, "", "19200", false, true, {}},
};

// Case-insensitive: does `text` start with `prefix`?
bool StartsWithNoCase(const QString &text, const QString &prefix)
{
    // An empty prefix matches any text, so an item needs its DevicePrefix filled in before device
    // names are looked up.
    return text.size() >= prefix.size() &&
           QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

} // namespace GaugeTypeListImpl

// Copies field by field, so a new field of TGaugeTypeItem must be added here or copied lists lose
// it.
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
    // Types without instructions have a null record and give an empty text.
    return Instructions ? LoadResStringCached(*Instructions) : QString();
}

// Replaces the earlier rates. "9600, 19200" gives the two entries "9600" and "19200", and empty
// parts between commas are dropped.
void TGaugeTypeItem::SetBaudRates(const QString &commaText)
{
    BaudRates.clear();
    const auto parts = QStringView(commaText).split(u',', Qt::SkipEmptyParts);
    for (const auto &p : parts)
        BaudRates.append(p.trimmed().toString());
}

TGaugeTypeItem *TGaugeTypeList::Add(const QString &typeId)
{
    // Held over both the search and the insertion, so two threads cannot add the same id. Find
    // locks FLock a second time from here.
    std::lock_guard guard(FLock);
    if (Find(typeId))
        throw Exception(LoadResStringCached(SDuplicateGaugeTypeId));
    auto item = std::make_unique<TGaugeTypeItem>();
    item->TypeId = typeId;
    FItems.push_back(std::move(item));
    // The list keeps ownership. The pointer survives later additions and sorting, which move only
    // the owning pointers, and dies with Delete, Clear or Assign.
    return FItems.back().get();
}

// Exact, case-sensitive match on the type id; null when there is none.
TGaugeTypeItem *TGaugeTypeList::Find(const QString &typeId) const
{
    std::lock_guard guard(FLock);
    for (const auto &item : FItems)
        if (item->TypeId == typeId)
            return item.get();
    return nullptr;
}

// Returns the first item whose prefix starts the device name, so "vostrel hazel 123" finds
// "Vostrel Hazel". The index holds until the list is next sorted or changed.
int TGaugeTypeList::IndexOfDeviceName(const QString &deviceName) const
{
    std::lock_guard guard(FLock);
    for (int i = 0; i < Count(); ++i)
        if (GaugeTypeListImpl::StartsWithNoCase(deviceName, FItems[static_cast<std::size_t>(i)]->DevicePrefix))
            return i;
    return -1;
}

int TGaugeTypeList::IndexOfAlias(const QString &name) const
{
    std::lock_guard guard(FLock);
    // Searches from the end, so when aliases of several items match, the one latest in the sorted
    // list wins. "Project Holly 7" matches the alias "Project Holly".
    for (int i = Count() - 1; i >= 0; --i)
        for (const QString &alias : FItems[static_cast<std::size_t>(i)]->Aliases)
            if (GaugeTypeListImpl::StartsWithNoCase(name, alias))
                return i;
    return -1;
}

void TGaugeTypeList::Sort()
{
    std::lock_guard guard(FLock);
    // Natural order puts "X/2" before "X/10". Items with equal names may end up in either order.
    std::sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return CompareNatural(a->DisplayName, b->DisplayName) < 0;
    });
}

void TGaugeTypeList::Assign(const TGaugeTypeList &source)
{
    // Without this check the clear below would empty the source as well.
    if (&source == this)
        return;
    // Takes both locks together, so two threads assigning two lists to each other cannot deadlock.
    std::scoped_lock guard(FLock, source.FLock);
    FItems.clear();
    for (const auto &item : source.FItems) {
        // Deep copies: the lists share no items, and pointers to this list's former items are no
        // longer valid.
        auto copy = std::make_unique<TGaugeTypeItem>();
        copy->Assign(*item);
        FItems.push_back(std::move(copy));
    }
}

// The index must lie in 0 to Count() - 1; it is not checked. The item is destroyed.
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

TGaugeTypeList &GaugeTypeList()
{
    // Built on the first call, which C++ guarantees to happen once even with several threads.
    static TGaugeTypeList list;
    return list;
}

void RegisterGaugeTypes(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass)
{
    // Held for the whole group, so a thread that takes the same lock never meets an item whose
    // fields are half filled.
    std::lock_guard guard(list.LockObject());
    for (const auto &row : GaugeTypeListImpl::Rows) {
        if (row.Group != group)
            continue;
        // Throws if the id is already there, so a group still in the list cannot be registered
        // again.
        TGaugeTypeItem *item = list.Add(QString::fromLatin1(row.TypeId));
        item->DisplayName = QString::fromLatin1(row.DisplayName);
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
    // Has to come after the loop, because Add creates the item before its DisplayName is known.
    list.Sort();
}

void RegisterAllGaugeTypes(TGaugeTypeList &list)
{
    // Relies on the group values running from 0 to GaugeTypeGroupCount - 1 without gaps. The
    // thread class stays empty until SetGaugeThreadClass supplies it.
    for (int g = 0; g < GaugeTypeGroupCount; ++g)
        RegisterGaugeTypes(list, static_cast<TGaugeTypeGroup>(g), {});
}

void SetGaugeThreadClass(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass)
{
    std::lock_guard guard(list.LockObject());
    // The group is not copied into the items, so the table is used to get from group to type ids.
    // Ids absent from the list are skipped, and copies made earlier with Assign keep their old
    // thread class.
    for (const auto &row : GaugeTypeListImpl::Rows)
        if (row.Group == group)
            if (TGaugeTypeItem *item = list.Find(QString::fromLatin1(row.TypeId)))
                item->ThreadClass = threadClass;
}

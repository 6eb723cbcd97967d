#pragma once
// The gauge type table: one row per gauge model, tying its type id to the
// name, picture, device-name prefix, download instructions, batch category,
// download thread, baud rates, units and capability flags the rest of the
// program needs. Rows are registered once at start-up by the families of the
// communications layer and only read afterwards, always under the table's
// lock (taken before the registered gauge list's lock, never after it).
#include "platform/UnitResString.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Creates the download thread of a model, suspended, with the gauge key, the
// row's batch category and the mode (0 download, 1 live readings). The
// communications layer registers it; what it returns is that layer's
// download-thread base (a TVostThread), which the table never touches.
using TGaugeThreadClass =
    std::function<std::unique_ptr<TVostThread>(int GaugeID, std::uint8_t Category, int Mode)>;

// Capability flags of a row.
namespace GaugeTypeFlags {
inline constexpr std::uint8_t TwoWayDownload = 0x01;
inline constexpr std::uint8_t BaudSelectable = 0x02;
inline constexpr std::uint8_t OwnUnits = 0x04;
inline constexpr std::uint8_t BatchesPage = 0x08;
inline constexpr std::uint8_t LiveReadings = 0x10;
inline constexpr std::uint8_t NoSecondColumn = 0x20;
inline constexpr std::uint8_t Climate = 0x40;
} // namespace GaugeTypeFlags

class TGaugeTypeItem
{
public:
    QString TypeId;
    QString DisplayName;
    QString BitmapName;
    QString DevicePrefix;
    QStringList Aliases;
    const TResStringRec *Instructions = nullptr;
    std::uint8_t Category = 0;
    TGaugeThreadClass ThreadClass;
    QStringList BaudRates;
    QString DefaultBaud;
    std::uint16_t UnitSet = 0; // bit n set: batch unit code n offered
    std::uint8_t Flags = 0;
    bool Hidden = false;
    bool Addable = true;

    void Assign(const TGaugeTypeItem &source);
    // The instructions in the user-interface language; empty when none.
    QString GetInstructions() const;
    // Fills BaudRates from a comma-separated text ("1200,2400").
    void SetBaudRates(const QString &commaText);
    bool HasFlag(std::uint8_t flag) const { return (Flags & flag) != 0; }
    // Listed by the add-gauge wizard.
    bool Offered() const { return !Hidden && Addable; }
};

class TGaugeTypeList
{
public:
    TGaugeTypeList() = default;
    TGaugeTypeList(const TGaugeTypeList &) = delete;
    TGaugeTypeList &operator=(const TGaugeTypeList &) = delete;

    // Raises "Duplicate gauge type id" when a row has exactly that id.
    TGaugeTypeItem *Add(const QString &typeId);
    // Exact (case-sensitive) match of TypeId; nullptr when none.
    TGaugeTypeItem *Find(const QString &typeId) const;
    // First row whose DevicePrefix starts the device name (any case).
    int IndexOfDeviceName(const QString &deviceName) const;
    // Row with an alias that starts the name (any case); the latest such row.
    int IndexOfAlias(const QString &name) const;
    // By DisplayName in natural order.
    void Sort();

    void Assign(const TGaugeTypeList &source);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TGaugeTypeItem *GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    std::recursive_mutex &LockObject() { return FLock; }

private:
    std::vector<std::unique_ptr<TGaugeTypeItem>> FItems;
    mutable std::recursive_mutex FLock;
};

// The one table of the program.
TGaugeTypeList &GaugeTypeList();

// The model families, each registered once at start-up in this order.
enum class TGaugeTypeGroup {
    AspenMk4,
    Aspen,
    Hazel,
    RowanMk3,
    Mobile,
    MapleLarch,
    Rowan,
    RowanMk2,
    Spruce,
    SpruceMk2,
    Willow,
    Alder,
    Juniper,
};
inline constexpr int GaugeTypeGroupCount = 13;

// Registers the rows of one family with the download thread that serves
// them: locks the table, adds and fills every row, sorts, unlocks (also when
// a step raises).
void RegisterGaugeTypes(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass);
// Every family in order, for use before (or without) the download threads;
// a family's thread can be attached afterwards with SetGaugeThreadClass.
void RegisterAllGaugeTypes(TGaugeTypeList &list);
// Attaches a download thread to every row of a family, under the lock.
void SetGaugeThreadClass(TGaugeTypeList &list, TGaugeTypeGroup group, const TGaugeThreadClass &threadClass);

// Gauge type ids used across the program.
inline constexpr const char *GaugeTypeIdMobile = "VOSTREL_MOBILE";
inline constexpr const char *GaugeTypeIdHolly = "VOSTREL_HOLLY";

// Download instructions.
inline constexpr TResStringRec SInstructionsMaple{3000, "SInstructionsMaple",
    "Press [PRINT] then [7] followed by\r\n"
    "[2] for selected ferrous batches\r\n"
    "Select batch and then press enter\r\n"
    "[3] for all ferrous batches\r\n"
    "[4] for all batches \r\n"
    "[5] for selected non ferrous batches\r\n"
    "Select batch and then press enter\r\n"
    "[6] for all non ferrous batches"};
inline constexpr TResStringRec SInstructionsLarch{3001, "SInstructionsLarch",
    "Press [PRINTER] then [7] followed by\r\n"
    "[3] for all ferrous batches\r\n"
    "[4] for all batches\r\n"
    "[6] for all non ferrous batches"};
inline constexpr TResStringRec SInstructionsRowan{3002, "SInstructionsRowan",
    "Enter Menu (<==>)\r\n"
    "Select \"MEMORY ON\" with (<= and =>)\r\n"
    "Press HOLD and then\r\n"
    "Press OFF until \"EXPORT\" appears\r\n"
    "Press HOLD to start transfer"};
inline constexpr TResStringRec SInstructionsSpruce{3003, "SInstructionsSpruce",
    "Hold down [e] until it flashes on the display\r\n"
    "then press [-] and then [+]"};
inline constexpr TResStringRec SInstructionsSpruceMk2{3004, "SInstructionsSpruceMk2",
    "Before downloading, ensure that the instrument is in immediate mode, \n\r"
    "ie no stats symbol is shown on the display. If a stats symbol does\n\r"
    "display, press and release [e] twice, and the symbol will disappear.\n\r"
    "\n\r"
    "Now press and release [e] so that the e symbol flashes,\n\r"
    "then press and release [-] and [+]\n\r"
    "Pr will be shown on the display whilst data is downloading\n\r"
    "and the number of batches and readings will be shown."};
inline constexpr TResStringRec SInstructionsAlder{3005, "SInstructionsAlder",
    "Press the MEM key to activate the data logging functions\r\n"
    "Press the UP/DOWN arrows keys to scroll to SEnd All\r\n"
    "Press the SEND key to send all files to the computer\r\n"
    "Press the MEM key to exit the data logging function once transfered"};
inline constexpr TResStringRec SInstructionsJuniper{3006, "SInstructionsJuniper",
    "Press MENU, select DATA OUTPUT, select SINGLE or ALL BATCHES"};
inline constexpr TResStringRec SInstructionsRowanMk2{3007, "SInstructionsRowanMk2", ""};
inline constexpr TResStringRec SDuplicateGaugeTypeId{3008, "SDuplicateGaugeTypeId", "Duplicate gauge type id"};

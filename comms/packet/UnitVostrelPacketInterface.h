#pragma once
// The one implementation behind the three packet gauge interfaces (Aspen
// mk4; Aspen and Hazel; Rowan mk3). The families share the framing, the
// identification, the flash page transfer, the start-up screen, the baud
// change and the byte trace; they differ in model codes, batch names,
// header and readings layouts, gauge times and the number of screen pages,
// which TPacketFamily selects.
//
// The transport operations work over an owned TPacketLink: a transport
// class (UnitPacketTransports.h) installs its link with SetLink in Open and
// names its trace file; this class writes no trace file of its own.
#include "core/batch/UnitBatchTypes.h"
#include "comms/links/UnitStoppableLink.h"
#include "comms/packet/UnitPacketProtocol.h"
#include "comms/threadbase/UnitScreenAspen.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

enum class TPacketFamily : std::uint8_t { AspenMK4, Aspen, RowanMK3 };

class TBatchItem;
class TBatchList;

// Texts of readings-row tags (the gauge's events after a date line).
inline constexpr TResStringRec SPacketRecalibration{10030, "SPacketRecalibration", "Recalibration %s"};
inline constexpr TResStringRec SPacketProbeTag{10031, "SPacketProbeTag", "Probe: %s"};
inline constexpr TResStringRec SCommsInvalidBatchUnit{10014, "SCommsInvalidBatchUnit", "Communications Error: (Invalid batch unit)"};

namespace PacketProtocol {
// Aspen and Hazel: packed BCD date and time; an impossible one reads as now.
bool TryPackedDateToDateTime(std::uint32_t packed, TDateTime &result);
TDateTime PackedDateToDateTime(std::uint32_t packed);
// Rowan mk3: seconds counted from 2000-01-02 with the gauge's year correction.
TDateTime RowanMK3TimeToDateTime(std::uint32_t seconds);
// Specific humidity (g/kg) from air temperature (ºC) and relative humidity
// (%) at 101.32 kPa.
double SpecificHumidity(double Ta, double RH);
// Units of live reading lines, indexed by batch unit code.
const QStringList &LiveUnitNames();
} // namespace PacketProtocol

class TVostrelPacketInterface;
using TTimeoutContinue = std::function<void(TVostrelPacketInterface *Sender, bool &ATimeoutContinue)>;

// The eight values of the identification packet.
struct TPacketIdentification
{
    QString Firmware;
    std::int32_t Field1 = 0;
    std::int32_t Field2 = 0;
    std::int32_t ScreenPageBase = 0;
    std::int32_t Field4 = 0;
    QString SerialNumber;
    std::uint8_t LetterCode = 0;
    QString Field7;
};

class TVostrelPacketInterface : public TPacketProtocol
{
public:
    static constexpr int FlashPageSize = 264;

    explicit TVostrelPacketInterface(TPacketFamily family);
    ~TVostrelPacketInterface() override;
    TVostrelPacketInterface(const TVostrelPacketInterface &) = delete;
    TVostrelPacketInterface &operator=(const TVostrelPacketInterface &) = delete;

    TPacketFamily Family() const { return FFamily; }
    // Model codes of the family, in index order.
    QList<QByteArray> ModelCodes() const;
    // Start-up screen pages: PageBase - 8 to PageBase - 5, or PageBase - 16 to
    // PageBase - 9 on the Rowan mk3.
    int ScreenPages() const { return FFamily == TPacketFamily::RowanMK3 ? 8 : 4; }

    TTimeoutContinue OnTimeoutContinue;
    std::uint8_t ModelIndex = 0;
    bool Trace = false;
    QStringList TraceLines;
    std::uint32_t TraceStart = 0;
    std::uint8_t LastDirection = 0;

    // The link the default transport operations use.
    void SetLink(std::unique_ptr<TPacketLink> link);
    TPacketLink *Link() const { return FLink.get(); }
    // From any thread (the one stopping the reader): ends the wait under way
    // and every later one, also on a link installed afterwards.
    void StopWaits();

    bool Connected() { return GetConnected(); }

    // Transport operations.
    virtual bool GetConnected();
    void Write(const char *buffer, int count) override;
    void Read(char *buffer, int count, int timeoutMs) override;
    // Starts the trace clock and forgets any earlier identification. A
    // transport installs its link first, then calls this.
    virtual void Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
                      const QString &LastPinCode, bool &Paired);
    virtual void Close();
    virtual void WaitForData(int timeoutMs);
    virtual void Wakeup(int baud);
    virtual void SaveTrace();
    virtual void Purge();
    virtual void SetLocalBaud(int baud);

    // Flash pages of 264 bytes; Buffer holds (LastPage - FirstPage + 1) pages.
    virtual void ReadFlashPages(int FirstPage, int LastPage, QByteArray &Buffer);
    virtual void WriteFlashPages(int FirstPage, int LastPage, QByteArrayView Buffer);

    virtual void SendDle();
    virtual void SendEsc();
    virtual void ReadIdentification(bool &Valid, TPacketIdentification &Id);
    virtual void ReadIdentification(bool &Valid, QString &Firmware, std::int32_t &Field1, std::int32_t &Field2,
                                    std::int32_t &ScreenPageBase, std::int32_t &Field4, QString &SerialNumber,
                                    std::uint8_t &LetterCode, QString &Field7);
    virtual bool RequestBatchList();
    // One batch list packet; False at the end of the list.
    virtual bool ReadBatchListEntry(std::uint8_t BatchType, TBatchItem &Batch);
    // Aspen mk4, Aspen and Hazel: "B" and the header packet.
    virtual void ReadBatchHeader(int Slot, TBatchItem &Batch);
    // One readings packet from Row on; False after the last one.
    virtual bool ReadReadingsPacket(int &Row, int &Added, TBatchItem &Batch);
    // One live reading line (Aspen mk4, Aspen, Hazel).
    virtual void ReadLineReading(double &Value, QString &Probe, std::uint8_t &Units, TReadingTypeSet &Kind);
    // Aspen and Hazel: SYN after a baud change, ACK expected.
    void ConfirmBaudSwitch();
    // Rowan mk3: the first seven of Batches get the header, in host order;
    // readings fill one row of each of eight batches per item.
    void ReadBatchHeader(int Slot, const QList<TBatchItem *> &Batches);
    bool ReadReadingsPacket(int &Row, int &Added, const QList<TBatchItem *> &Batches);
    void ReadBatchHeader(int Slot, TBatchList &Batches);
    bool ReadReadingsPacket(int &Row, int &Added, TBatchList &Batches);
    virtual void ReadLiveValues(double &Ta, double &Ts, double &DeltaT, double &Td, double &RH, double &Tdb,
                                double &Twb, bool &TaValid, bool &TsValid, bool &DeltaTValid, bool &TdValid,
                                bool &RHValid, bool &TdbValid, bool &TwbValid);
    virtual void RequestReadings(int Slot);
    virtual bool SendHashCommand();
    virtual void ChangeBaud(int baud);
    void SendReadingAck();

    virtual void ReadScreen(TScreenAspen &Screen, bool &Present, int PageBase);
    virtual void ClearScreen(int PageBase);
    virtual void WriteScreen(const TScreenAspen &Screen, int PageBase);

    // Appends to the trace: a new block header first when asked.
    void AddTrace(bool newBlock, const QString &text);
    // The last few bytes of the open trace block wait until it is clear
    // whether they start a PIN; this writes them into TraceLines.
    void FlushTrace();

protected:
    // Yields before a reply is read: waits on the link until a byte is
    // there, at most ms, instead of a fixed pause.
    void YieldForReply(int ms) override;
    // The name pattern of the trace file; %1 is the local time
    // "yymmdd-hhnnss". Empty here: only transports write traces.
    virtual QString TraceFileFormat() const;
    // Start-up screen pages this connection may write: set by a valid
    // identification, cleared when the link opens or closes.
    std::optional<int> FIdentifiedPageBase;

private:
    // The next data packet of a list the gauge sends; false, with the end
    // acknowledged, when anything else came.
    bool ReadListPacket(PacketProtocol::TPacket &packet);
    // Asks for the header of the batch in Slot; the data packet's text.
    QByteArray RequestBatchHeader(int Slot);
    void TraceBytes(std::uint8_t direction, QByteArrayView bytes);
    void RenderTrace(bool all);
    qsizetype SecretAt(qsizetype pos, bool all) const;
    int FirstScreenPage(int PageBase) const { return PageBase - 2 * ScreenPages(); }
    void CheckScreenPages(int PageBase) const;

    TPacketFamily FFamily;
    TStoppableLink FLink;
    // PINs as they would cross the link, and the open trace block: bytes
    // not yet rendered, whether they sit inside a frame, the byte before.
    QList<QByteArray> FSecrets;
    qsizetype FLongestSecret = 0;
    QByteArray FTraceRaw;
    bool FTraceInFrame = false;
    char FTracePrev = 0;
};

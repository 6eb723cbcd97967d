#pragma once
// A simulated packet-protocol gauge (Aspen mk4, Aspen, Hazel, Rowan mk3):
// the gauge's side of the wire protocol, fed with the host's bytes and
// answering through Output. It runs on an in-memory link (answers come
// back synchronously inside the host's Write) or on a pseudo-terminal
// (TSimPtyGauge), and injects faults on request.
//
// The simulator is written independently of the program's protocol code
// (its own framing and CRC), so that the tests check one against the other.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

class TMemoryLink;

enum class TSimPacketModel { AspenMK4, Aspen, Hazel, RowanMK3 };

enum class TSimFault {
    Nak,              // answer the next command with NAK
    NakPage,          // answer the next written flash page with NAK
    Bel,              // answer the next command with BEL
    Silence,          // send nothing for the next reply
    GarbageBeforeSoh, // put noise before the next data packet
    NoEtb,            // send the next data packet without its ETB
    BadCrc,           // damage the CRC of the next flash page sent
    OtherBaud,        // send the next reply at another rate than the gauge's
};

struct TSimBatch
{
    QByteArray ListName;            // field 0 of the list entry, as sent
    int Slot = 0;
    int Readings = 0;               // field 2 of the list entry
    QList<QByteArray> HeaderFields; // the header packet
    QList<QByteArray> Items;        // readings items, one field each
    int ItemsPerPacket = 3;
};

class TSimPacketGauge
{
public:
    static constexpr int PageSize = 264;

    explicit TSimPacketGauge(TSimPacketModel model);

    TSimPacketModel Model() const { return FModel; }
    QByteArray ModelCode() const;

    // Identification fields 0 to 7 ("*"); field 0 is built from the model
    // code and Firmware.
    QByteArray Firmware = "410";
    int ScreenPageBase = 0x200; // sent in hex
    QByteArray ScreenPageBaseText; // sent instead when not empty
    QByteArray SerialNumber = "SN12345";
    QList<QByteArray> ExtraIdFields{"1A", "2B", "7", "B", "X7"}; // fields 1, 2, 4, 6, 7
    QList<TSimBatch> Batches;
    bool SupportsBatchList = true;
    QByteArray LiveValues; // 28 characters answered to "?" (Rowan mk3)
    // When set, the answer to the n-th "?" (from 1) instead of LiveValues.
    std::function<QByteArray(int n)> LiveValuesOf;
    int LiveRequests = 0; // "?" seen
    // A late answer: the answer to this "?" (from 1; 0 none) is kept back
    // until SendLateAnswer, so that the host gives up on it first.
    int LateLiveRequest = 0;
    // Sends the answer kept back; false when there is none.
    bool SendLateAnswer();
    int Baud = 19200;
    // False: a gauge that acknowledges a baud change but stays at its rate.
    bool FollowsBaudChange = true;
    // A slow gauge: every reply waits this long first.
    int ReplyDelayMs = 0;
    // A gauge that stops: after this many more replies it sends nothing
    // (negative: never stops).
    int RepliesBeforeSilence = -1;

    // Output: bytes the gauge sends and the rate it sends them at.
    std::function<void(QByteArrayView bytes, int baud)> Output;

    // The host's bytes, sent at hostBaud.
    void Receive(QByteArrayView bytes, int hostBaud);
    // Wire the gauge to the far end of an in-memory link.
    void AttachTo(TMemoryLink &link);
    // A live reading line ("\r\n" is added).
    void SendLiveLine(QByteArrayView line);
    void Inject(TSimFault fault, int times = 1);

    // Flash memory: pages of 264 bytes, 0xFF until written.
    QByteArray FlashPage(int page) const;
    void SetFlashPage(int page, QByteArrayView data);
    // The start-up screen area as the gauge keeps it.
    int ScreenPages() const { return FModel == TSimPacketModel::RowanMK3 ? 8 : 4; }
    int FirstScreenPage() const { return ScreenPageBase - 2 * ScreenPages(); }

    // What the gauge has seen.
    QList<QByteArray> Commands;  // every frame, fields joined by '|'
    QList<int> PagesWritten;     // page numbers in write order
    int ReadingAcks = 0;
    bool LeftRemote = false;     // DLE then ESC

    // The start-up screen as the gauge keeps it: header 0x60, width, pages of
    // 8 rows, then the packed columns, over the screen pages.
    void StoreScreen(int width, int rows8, QByteArrayView packed);

    // Profiles: batches and values as each model sends them.
    // Aspen and Hazel: plain name, 17 header fields with a packed BCD date,
    // readings items of 10 characters (counted readings, µm as singles).
    static TSimBatch AspenBatch(const QByteArray &name, int slot, const QList<float> &microns);
    // Rowan mk3: 24 header fields, items of 38 characters holding seven
    // channel values in wire order (RH, Ts, Ta, Td, Delta T, Tdb, Twb),
    // hundredths; a row per entry of `rows`, 60 s apart.
    static TSimBatch RowanBatch(const QByteArray &name, int slot, const QList<QList<int>> &rows);
    // The seven channels in wire order, hundredths; -32768 is "no value".
    static QByteArray ClimateValues(const QList<int> &wireHundredths);

    // Encodings the gauge uses, for building test data.
    static QByteArray HexName(const QString &name);          // Aspen mk4 names
    static QByteArray Le32(std::uint32_t v);                 // 8 hex digits, LSB first
    static QByteArray LeSingle(float v);
    static QByteArray Le16(std::int16_t v);
    static std::uint8_t Crc8(QByteArrayView data);
    static QByteArray PageField(QByteArrayView data, bool damageCrc = false);

private:
    void HandleFrame(const QByteArray &frame);
    void HandleSignal(char b);
    void Send(QByteArray bytes);
    bool SendAckOr(bool allowFaults);
    void SendPacket(const QList<QByteArray> &fields);
    QByteArray Packet(const QList<QByteArray> &fields);
    void QueueAndStart(QList<QByteArray> units);
    void SendFront();
    bool TakeFault(TSimFault f);
    const TSimBatch *FindBatch(int slot) const;
    const TSimBatch *AcceptBatch(int slot);

    TSimPacketModel FModel;
    QByteArray FLateAnswer;
    bool FInFrame = false;
    QByteArray FFrame;
    QList<QByteArray> FQueue; // replies that wait for the host's ACK
    bool FQueueIsFlash = false;
    bool FWriting = false;
    int FWritePage = 0;
    int FWriteLast = -1;
    bool FSawDle = false;
    bool FAwaitSyn = false;
    std::map<int, QByteArray> FFlash;
    std::map<TSimFault, int> FFaults;
};

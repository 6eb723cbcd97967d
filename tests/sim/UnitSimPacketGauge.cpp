/*
 * Plays the gauge's side of a packet protocol. Receive sorts incoming bytes into single control
 * characters, handled by HandleSignal, and frames between SOH and ETB, handled by HandleFrame. An
 * answer of several parts waits in a queue: ACK from the host moves on to the next part, NAK
 * repeats the current one. All output passes through Send, which applies the silence, delay and
 * wrong-rate settings. Answers are sent from within Receive without any locking, so a reply delay
 * holds up the thread that delivers the bytes.
 */
#include "tests/sim/UnitSimPacketGauge.h"

#include "tests/sim/UnitMemoryLink.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace SimPacketGaugeImpl {

constexpr char SOH = 0x01, ACK = 0x06, BEL = 0x07, DLE = 0x10, DC4 = 0x14, NAK = 0x15, SYN = 0x16, ETB = 0x17,
               ESC = 0x1B, FS = 0x1C;

// The position is the argument of the "Y" command: "05" selects 19200.
constexpr int BaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};

QByteArray Hex2(std::uint8_t b)
{
    static const char Digits[] = "0123456789ABCDEF";
    QByteArray s(2, '0');
    s[0] = Digits[b >> 4];
    s[1] = Digits[b & 15];
    return s;
}

// Reads the decimal numbers of commands; v becomes 0 when the text is not a number.
bool ParseInt(const QByteArray &s, int &v)
{
    bool ok = false;
    v = s.toInt(&ok, 10);
    return ok;
}

} // namespace SimPacketGaugeImpl

TSimPacketGauge::TSimPacketGauge(TSimPacketModel model) : FModel(model)
{
    if (model == TSimPacketModel::RowanMK3)
        Baud = 115200;
}

QByteArray TSimPacketGauge::ModelCode() const
{
    switch (FModel) {
    case TSimPacketModel::Hazel: return "QHAZ";
    case TSimPacketModel::RowanMK3: return "QROW";
    default: return "QASP";
    }
}

// Two bytes per UTF-16 unit, high byte first, so "A" gives "0041". The number helpers below put
// the low byte first.
QByteArray TSimPacketGauge::HexName(const QString &name)
{
    QByteArray s;
    for (QChar c : name) {
        s += SimPacketGaugeImpl::Hex2(std::uint8_t(c.unicode() >> 8));
        s += SimPacketGaugeImpl::Hex2(std::uint8_t(c.unicode() & 0xFF));
    }
    return s;
}

// Low byte first, as hex digits: 86400 is 0x00015180 and gives "80510100".
QByteArray TSimPacketGauge::Le32(std::uint32_t v)
{
    QByteArray s;
    for (int i = 0; i < 4; ++i)
        s += SimPacketGaugeImpl::Hex2(std::uint8_t(v >> (8 * i)));
    return s;
}

// Sends the raw bits of the float: 300.0 is 0x43960000 and gives "00009643".
QByteArray TSimPacketGauge::LeSingle(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Le32(bits);
}

// The cast keeps the two's complement bits, so -2 gives "FEFF".
QByteArray TSimPacketGauge::Le16(std::int16_t v)
{
    const auto u = std::uint16_t(v);
    return SimPacketGaugeImpl::Hex2(std::uint8_t(u & 0xFF)) + SimPacketGaugeImpl::Hex2(std::uint8_t(u >> 8));
}

// Dallas/Maxim CRC-8 computed bit by bit with the forward polynomial
// 0x31 on reversed bytes: a different route to the same checksum.
std::uint8_t TSimPacketGauge::Crc8(QByteArrayView data)
{
    auto reverse = [](std::uint8_t b) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= std::uint8_t(0x80 >> i);
        return r;
    };
    // For the single byte 0x01 the register starts as 0x80, ends as 0x7A after eight shifts, and
    // reversed gives 0x5E.
    std::uint8_t crc = 0;
    for (char c : data) {
        crc ^= reverse(std::uint8_t(c));
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80) ? std::uint8_t((crc << 1) ^ 0x31) : std::uint8_t(crc << 1);
    }
    return reverse(crc);
}

QByteArray TSimPacketGauge::PageField(QByteArrayView data, bool damageCrc)
{
    QByteArray s;
    for (char c : data)
        s += SimPacketGaugeImpl::Hex2(std::uint8_t(c));
    std::uint8_t crc = Crc8(data);
    if (damageCrc)
        crc ^= 0x5A;
    return s + SimPacketGaugeImpl::Hex2(crc);
}

QByteArray TSimPacketGauge::FlashPage(int page) const
{
    const auto it = FFlash.find(page);
    // A page that was never stored reads as erased flash, all 0xFF.
    if (it == FFlash.end())
        return QByteArray(PageSize, char(0xFF));
    // An unshared copy: tests read pages on their own thread while the
    // simulator may replace them. Sharing would be safe, but the reference
    // count lives inside Qt, where ThreadSanitizer cannot see it.
    return QByteArray(it->second.constData(), it->second.size());
}

void TSimPacketGauge::SetFlashPage(int page, QByteArrayView data)
{
    // Longer data is cut and shorter data filled with 0xFF, so each stored page has exactly
    // PageSize bytes.
    QByteArray p = data.first(std::min<qsizetype>(PageSize, data.size())).toByteArray();
    p.append(QByteArray(PageSize - p.size(), char(0xFF)));
    FFlash[page] = p;
}

void TSimPacketGauge::StoreScreen(int width, int rows8, QByteArrayView packed)
{
    QByteArray all;
    all += char(0x60);
    all += char(width);
    all += char(rows8);
    all += packed.toByteArray();
    // Writes all the screen pages, so nothing of an earlier, larger image remains. With pages of
    // 264 bytes, 1024 packed bytes and the 3 in front make 1027: three full pages, 235 bytes in
    // the fourth, and erased pages after that.
    for (int p = 0; p < ScreenPages(); ++p)
        SetFlashPage(FirstScreenPage() + p, QByteArrayView(all).sliced(std::min<qsizetype>(all.size(), qsizetype(p) * PageSize)));
}

TSimBatch TSimPacketGauge::AspenBatch(const QByteArray &name, int slot, const QList<float> &microns)
{
    TSimBatch b;
    b.ListName = name;
    b.Slot = slot;
    b.Readings = int(microns.size());
    // 2010-01-02 03:04 as packed BCD digits.
    b.HeaderFields = {name, Le32(0x10084184u), "PQR4567XYZ", "FN", "Fe", "NFe", "2", "4", "6", LeSingle(0.0f),
                      LeSingle(300.0f), LeSingle(100.0f), "1", "0", "", QByteArray::number(microns.size(), 16).toUpper(),
                      ""};
    for (float v : microns)
        b.Items.append(SimPacketGaugeImpl::Hex2(0x40) + LeSingle(v));
    // Ten readings go out as packets of 4, 4 and 2.
    b.ItemsPerPacket = 4;
    return b;
}

QByteArray TSimPacketGauge::ClimateValues(const QList<int> &wireHundredths)
{
    QByteArray s;
    for (int v : wireHundredths)
        s += Le16(std::int16_t(v));
    return s;
}

TSimBatch TSimPacketGauge::RowanBatch(const QByteArray &name, int slot, const QList<QList<int>> &rows)
{
    TSimBatch b;
    b.ListName = name;
    b.Slot = slot;
    b.Readings = int(rows.size());
    b.HeaderFields = {name, Le32(86400), "x"};
    // Seven groups of three fields follow the first three, 24 in all. The numbers differ from
    // group to group, so a mixed-up column shows.
    for (int c = 0; c < 7; ++c)
        b.HeaderFields << LeSingle(float(3000 + c)) << LeSingle(float(-500 - c)) << "3";
    // Rows are 60 s apart, counted from 86400: row 2 has the time 86520, sent as "F8510100".
    for (qsizetype r = 0; r < rows.size(); ++r)
        b.Items.append("00" + Le32(std::uint32_t(86400 + 60 * r)) + ClimateValues(rows[r]));
    b.ItemsPerPacket = 3;
    return b;
}

// Each side keeps a reference to the other, so both must stay alive as long as bytes can flow.
void TSimPacketGauge::AttachTo(TMemoryLink &link)
{
    link.SetSink([this](QByteArrayView bytes, int baud) { Receive(bytes, baud); });
    Output = [&link](QByteArrayView bytes, int baud) { link.Deliver(bytes, baud); };
}

void TSimPacketGauge::Inject(TSimFault fault, int times)
{
    // Repeated calls add up; TakeFault uses up one at a time.
    FFaults[fault] += times;
}

bool TSimPacketGauge::TakeFault(TSimFault f)
{
    auto it = FFaults.find(f);
    if (it == FFaults.end() || it->second <= 0)
        return false;
    --it->second;
    return true;
}

void TSimPacketGauge::Send(QByteArray bytes)
{
    // An injected silence swallows this reply without lowering RepliesBeforeSilence.
    if (TakeFault(TSimFault::Silence))
        return;
    // Zero means silent from now on, and a negative value means no limit. Set to 2, two replies go
    // out and the rest are dropped; a reply is whatever one Send carries, a lone ACK included.
    if (RepliesBeforeSilence == 0)
        return;
    if (RepliesBeforeSilence > 0)
        --RepliesBeforeSilence;
    if (ReplyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ReplyDelayMs));
    // Picks a rate that surely differs from the current one: 9600, or 19200 when the gauge is
    // already at 9600.
    const int baud = TakeFault(TSimFault::OtherBaud) ? (Baud == 9600 ? 19200 : 9600) : Baud;
    if (Output)
        Output(bytes, baud);
}

// Faults are used up when the packet is built, not when it is sent, so an answer held back for
// later already carries its damage.
QByteArray TSimPacketGauge::Packet(const QList<QByteArray> &fields)
{
    using namespace SimPacketGaugeImpl;
    QByteArray p;
    if (TakeFault(TSimFault::GarbageBeforeSoh))
        p += "zq#\xF0\x7F";
    p += SOH;
    p += fields.join(FS);
    if (!TakeFault(TSimFault::NoEtb))
        p += ETB;
    return p;
}

bool TSimPacketGauge::SendLateAnswer()
{
    if (FLateAnswer.isEmpty())
        return false;
    // The stored answer is emptied before it is sent, so it goes out once only.
    Send(std::exchange(FLateAnswer, QByteArray()));
    return true;
}

void TSimPacketGauge::SendPacket(const QList<QByteArray> &fields)
{
    Send(Packet(fields));
}

// True when the command was accepted and its answer may follow; a silenced
// acknowledgement silences the whole answer.
bool TSimPacketGauge::SendAckOr(bool allowFaults)
{
    using namespace SimPacketGaugeImpl;
    if (allowFaults && TakeFault(TSimFault::Nak)) {
        Send(QByteArray(1, NAK));
        return false;
    }
    if (allowFaults && TakeFault(TSimFault::Bel)) {
        Send(QByteArray(1, BEL));
        return false;
    }
    // Taken here and not left to Send, which would drop the ACK without telling the caller, and
    // the data would still follow.
    if (TakeFault(TSimFault::Silence))
        return false;
    Send(QByteArray(1, ACK));
    return true;
}

void TSimPacketGauge::SendLiveLine(QByteArrayView line)
{
    Send(line.toByteArray() + "\r\n");
}

// A new answer replaces whatever was left of the previous one. Only the first unit goes out now;
// the others wait for the host's ACK.
void TSimPacketGauge::QueueAndStart(QList<QByteArray> units)
{
    FQueue = std::move(units);
    SendFront();
}

// Queue units are either ready bytes or, for a flash read, "#page" markers
// built when sent, so that a resend after NAK can be damaged again.
void TSimPacketGauge::SendFront()
{
    if (FQueue.isEmpty())
        return;
    // The unit stays at the front after sending, because a NAK must be able to send it again.
    const QByteArray &front = FQueue.front();
    if (front.startsWith('#')) {
        const int page = front.mid(1).toInt();
        Send(Packet({PageField(FlashPage(page), TakeFault(TSimFault::BadCrc))}));
    } else if (front.startsWith('P')) {
        // Units with a "P" hold bare fields and are framed on each send, so packet faults can
        // strike a resend as well.
        Send(Packet(front.mid(1).split(SimPacketGaugeImpl::FS)));
    } else {
        Send(front);
    }
}

// The first batch with the slot wins. The pointer leads into Batches, so it holds only while that
// list is unchanged.
const TSimBatch *TSimPacketGauge::FindBatch(int slot) const
{
    for (const TSimBatch &b : Batches)
        if (b.Slot == slot)
            return &b;
    return nullptr;
}

// The batch in slot once the command for it is acknowledged; an unknown
// slot is refused with NAK. Null when nothing more is to be sent.
const TSimBatch *TSimPacketGauge::AcceptBatch(int slot)
{
    using namespace SimPacketGaugeImpl;
    const TSimBatch *batch = FindBatch(slot);
    if (!batch) {
        Send(QByteArray(1, NAK));
        return nullptr;
    }
    return SendAckOr(true) ? batch : nullptr;
}

void TSimPacketGauge::Receive(QByteArrayView bytes, int hostBaud)
{
    using namespace SimPacketGaugeImpl;
    // Bytes sent at another rate arrive as noise: nothing is understood.
    if (hostBaud != Baud)
        return;
    // The frame state outlasts the call, so a frame may arrive in several pieces.
    for (char b : bytes) {
        if (FInFrame) {
            if (b == ETB) {
                FInFrame = false;
                HandleFrame(FFrame);
            } else if (b == SOH) {
                // A second SOH starts the frame over, which drops one whose end was lost.
                FFrame.clear();
            } else {
                FFrame += b;
            }
            continue;
        }
        if (b == SOH) {
            FInFrame = true;
            FFrame.clear();
            continue;
        }
        HandleSignal(b);
    }
}

void TSimPacketGauge::HandleSignal(char b)
{
    using namespace SimPacketGaugeImpl;
    // The flag is read and cleared on each signal, so ESC counts only when no other signal came
    // after the DLE.
    const bool dle = FSawDle;
    FSawDle = false;
    switch (b) {
    case '*': {
        // Always eight fields: value() gives an empty one where ExtraIdFields is too short. The
        // screen page base goes out in hex unless ScreenPageBaseText replaces it.
        QList<QByteArray> f;
        f << ModelCode() + Firmware << ExtraIdFields.value(0) << ExtraIdFields.value(1)
          << (ScreenPageBaseText.isEmpty() ? QByteArray::number(ScreenPageBase, 16).toUpper() : ScreenPageBaseText) << ExtraIdFields.value(2) << SerialNumber
          << ExtraIdFields.value(3) << ExtraIdFields.value(4);
        SendPacket(f);
        break;
    }
    case ACK:
        // An ACK with nothing queued is ignored, and the one for the last unit just empties the
        // queue.
        if (!FQueue.isEmpty()) {
            FQueue.pop_front();
            SendFront();
        }
        break;
    case NAK:
        SendFront();
        break;
    case DC4:
        // Ends a flash write; outside of one it gets no answer.
        if (FWriting) {
            FWriting = false;
            Send(QByteArray(1, ACK));
        }
        break;
    case DLE:
        FSawDle = true;
        break;
    case ESC:
        if (dle)
            LeftRemote = true;
        break;
    case SYN:
        if (FModel == TSimPacketModel::Aspen || FModel == TSimPacketModel::Hazel)
            SendAckOr(true);
        break;
    case 'O':
        ++ReadingAcks;
        break;
    case '?':
        if (FModel == TSimPacketModel::RowanMK3) {
            // Counted before use, so LiveValuesOf and LateLiveRequest see the number of the
            // request being answered. The late one gets no reply until SendLateAnswer.
            ++LiveRequests;
            const QByteArray values = LiveValuesOf ? LiveValuesOf(LiveRequests) : LiveValues;
            if (LiveRequests == LateLiveRequest)
                FLateAnswer = Packet({values});
            else
                SendPacket({values});
        } else {
            Send(QByteArray(1, BEL));
        }
        break;
    default:
        break;
    }
}

void TSimPacketGauge::HandleFrame(const QByteArray &frame)
{
    using namespace SimPacketGaugeImpl;
    const QList<QByteArray> f = frame.split(FS);
    // Each frame is recorded before it is judged, refused ones and page data included, with its
    // fields joined as in "R|5|7".
    Commands.append(f.join('|'));
    // During a write every frame is taken as page data, so no command is understood until DC4 ends
    // it.
    if (FWriting) {
        // One field of 264 data bytes and a CRC, as hex digits.
        const QByteArray data = QByteArray::fromHex(f.value(0).left(PageSize * 2));
        // Expects 528 data digits and 2 for the checksum. fromHex skips characters that are not
        // hex digits, so the decoded size is checked as well.
        bool ok = f.size() == 1 && f[0].size() == PageSize * 2 + 2 && data.size() == PageSize;
        ok = ok && QByteArray::fromHex(f[0].mid(PageSize * 2)) == QByteArray(1, char(Crc8(data)));
        // A refused page leaves FWritePage where it is, so the host's next frame is stored as the
        // same page.
        if (!ok || TakeFault(TSimFault::NakPage)) {
            Send(QByteArray(1, NAK));
            return;
        }
        // Pages beyond the announced last one are acknowledged but not stored.
        if (FWritePage <= FWriteLast) {
            SetFlashPage(FWritePage, data);
            PagesWritten.append(FWritePage);
            ++FWritePage;
        }
        Send(QByteArray(1, ACK));
        return;
    }
    const QByteArray cmd = f.value(0);
    int a = 0, b = 0;
    if (cmd == "A") {
        if (!SupportsBatchList) {
            Send(QByteArray(1, BEL));
            return;
        }
        if (!SendAckOr(true))
            return;
        QList<QByteArray> units;
        // One packet per batch, with slot and reading count in hex (26 readings give "1A"), while
        // "B" and "C" read the slot as decimal. A closing DC4 tells the host that the list is
        // complete, even an empty one.
        for (const TSimBatch &batch : Batches)
            units << "P" + batch.ListName + FS + QByteArray::number(batch.Slot, 16).toUpper() + FS +
                         QByteArray::number(batch.Readings, 16).toUpper();
        units << QByteArray(1, DC4);
        QueueAndStart(units);
    } else if (cmd == "B" && f.size() == 2 && ParseInt(f[1], a)) {
        const TSimBatch *batch = AcceptBatch(a);
        if (!batch)
            return;
        // The header is a single packet with no DC4 after it.
        QueueAndStart({"P" + batch->HeaderFields.join(FS)});
    } else if (cmd == "C" && f.size() == 2 && ParseInt(f[1], a)) {
        const TSimBatch *batch = AcceptBatch(a);
        if (!batch)
            return;
        QList<QByteArray> units;
        for (qsizetype i = 0; i < batch->Items.size(); i += batch->ItemsPerPacket)
            units << "P" + batch->Items.mid(i, batch->ItemsPerPacket).join(FS);
        units << QByteArray(1, DC4);
        QueueAndStart(units);
    } else if (cmd == "#") {
        SendAckOr(true);
    } else if (cmd == "R" && f.size() == 3 && ParseInt(f[1], a) && ParseInt(f[2], b)) {
        if (!SendAckOr(true))
            return;
        QList<QByteArray> units;
        // Both ends are included: "R" with 5 and 7 queues three pages and DC4. A first page above
        // the last gives DC4 alone.
        for (int p = a; p <= b; ++p)
            units << "#" + QByteArray::number(p);
        units << QByteArray(1, DC4);
        QueueAndStart(units);
    } else if (cmd == "X" && f.size() == 3 && ParseInt(f[1], a) && ParseInt(f[2], b)) {
        if (!SendAckOr(true))
            return;
        // From here on the frames are pages, counted up from a; b is the last one stored.
        FWriting = true;
        FWritePage = a;
        FWriteLast = b;
    } else if (cmd == "Y" && f.size() == 2 && f[1].size() == 2 && ParseInt(f[1], a) && a >= 0 &&
               a < int(std::size(BaudRates))) {
        // The ACK still goes out at the old rate, since Baud changes only afterwards. A refused or
        // silenced command leaves the rate as it was.
        if (SendAckOr(true) && FollowsBaudChange)
            Baud = BaudRates[a];
    } else if (cmd.size() == 1 && cmd[0] >= 'A' && cmd[0] <= 'Z') {
        // A single capital letter that matched nothing above gets BEL, which includes a known
        // command with wrong arguments; other input gets NAK.
        Send(QByteArray(1, BEL));
    } else {
        Send(QByteArray(1, NAK));
    }
}

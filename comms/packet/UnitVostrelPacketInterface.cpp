/*
 * Carries the packet protocol's requests and replies over a link that the transport installs with
 * SetLink before Open. Write and Read pass the raw bytes and record them in the trace, which
 * replaces PINs before the text is kept. Open and Close forget the screen page base, and
 * ReadIdentification sets it again from the gauge's reply. ClearScreen and WriteScreen demand that
 * page base and then go through WriteFlashPages, while ReadScreen uses ReadFlashPages without that
 * check. Failures are raised as errors, mostly through RaiseProtocol.
 */
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "platform/UnitCodePage.h"
#include "core/text/UnitPerformance.h"
#include "comms/links/UnitTraceFile.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace VostrelPacketImpl {

QByteArray HexUpper(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex().toUpper();
}

bool IsWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace VostrelPacketImpl

TVostrelPacketInterface::TVostrelPacketInterface(TPacketFamily family) : FFamily(family) {}

// Transports save their trace in their own destructor (this one cannot
// reach their file name any more).
TVostrelPacketInterface::~TVostrelPacketInterface() = default;

QList<QByteArray> TVostrelPacketInterface::ModelCodes() const
{
    // ReadIdentification stores the position of the matching code as ModelIndex, so the order
    // counts: QASP is 0 and QHAZ is 1.
    if (FFamily == TPacketFamily::RowanMK3)
        return {QByteArrayLiteral("QROW")};
    return {QByteArrayLiteral("QASP"), QByteArrayLiteral("QHAZ")};
}

void TVostrelPacketInterface::SetLink(std::unique_ptr<TPacketLink> link)
{
    FLink.Install(std::move(link));
}

void TVostrelPacketInterface::StopWaits()
{
    FLink.StopWaits();
}

bool TVostrelPacketInterface::GetConnected()
{
    return FLink && FLink->Connected();
}

void TVostrelPacketInterface::Write(const char *buffer, int count)
{
    if (!FLink)
        PacketProtocol::RaiseProtocol(SCommsNotConnected);
    const QByteArrayView bytes(buffer, count);
    // The trace comes after the write, so bytes whose write raised an error are not shown as sent.
    FLink->Write(bytes);
    TraceBytes(1, bytes);
}

// Returns only with all count bytes, else raises. The time limit covers the whole read, not each
// piece: of 500 ms, a first piece after 120 ms leaves 380 for the rest.
void TVostrelPacketInterface::Read(char *buffer, int count, int timeoutMs)
{
    if (!FLink)
        PacketProtocol::RaiseProtocol(SCommsNotConnected);
    const std::uint32_t start = PacketProtocol::TickCount();
    int got = 0;
    while (got < count) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        const int left = timeoutMs - int(std::uint32_t(PacketProtocol::TickCount() - start));
        if (left < 0) {
            // A thread held up past its deadline still takes what came
            // meanwhile: only a gauge that sent nothing has timed out.
            if (const int more = FLink->Available() > 0 ? FLink->ReadSome(buffer + got, count - got) : 0) {
                got += more;
                continue;
            }
            TraceBytes(0, QByteArrayView(buffer, got));
            PacketProtocol::RaiseProtocol(SCommsReadDataTimeout);
        }
        try {
            WaitForData(left);
        } catch (...) {
            // What did arrive is traced before the error goes on, so the trace shows an incomplete
            // reply.
            TraceBytes(0, QByteArrayView(buffer, got));
            throw;
        }
        got += FLink->ReadSome(buffer + got, count - got);
    }
    TraceBytes(0, QByteArrayView(buffer, got));
}

void TVostrelPacketInterface::Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
                                   const QString &LastPinCode, bool &Paired)
{
    // Trace times count from here, so this moment is 0000000 in the block headers.
    TraceStart = PacketProtocol::TickCount();
    Trace = ATrace;
    FSecrets.clear();
    FLongestSecret = 0;
    for (const QString &s : {PinCode, LastPinCode})
        if (!s.isEmpty()) {
            // PINs are kept as the bytes they have on the wire, because the trace searches raw
            // bytes and not text.
            FSecrets.append(ToWin1252(s));
            FLongestSecret = std::max(FLongestSecret, FSecrets.last().size());
        }
    // A page base from an earlier connection must not allow a screen write on this one; the gauge
    // has to identify itself again.
    FIdentifiedPageBase.reset();
    if (!FLink)
        PacketProtocol::RaiseProtocol(SCommsNotConnected);
}

void TVostrelPacketInterface::Close()
{
    FIdentifiedPageBase.reset();
    if (FLink)
        FLink->Close();
}

// Returns as soon as one byte is waiting, without reading it. It raises the same timeout error
// when time runs out, when the waits are stopped and when OnTimeoutContinue clears cont.
void TVostrelPacketInterface::WaitForData(int timeoutMs)
{
    if (!FLink)
        PacketProtocol::RaiseProtocol(SCommsNotConnected);
    if (FLink->Available() > 0)
        return;
    const std::uint32_t start = PacketProtocol::TickCount();
    bool cont = true;
    for (;;) {
        const int left = timeoutMs - int(std::uint32_t(PacketProtocol::TickCount() - start));
        if (left <= 0 || !cont || FLink.Stopped())
            break;
        // A link that can be stopped is waited on for the whole time: no
        // wake-ups while the gauge is quiet. Others are looked at every 5 ms
        // so that a stop is seen.
        if (FLink->WaitReadable(FLink->CanStopWaits() ? left : std::min(5, left)))
            return;
        // On a link that can be stopped this is reached once the full wait ends without data; on
        // others it comes after each slice of at most 5 ms, so the handler must be quick.
        if (OnTimeoutContinue)
            OnTimeoutContinue(this, cont);
    }
    // One last look: the deadline may have passed while this thread was
    // held up with the answer already waiting.
    if (cont && FLink->Available() > 0)
        return;
    PacketProtocol::RaiseProtocol(SCommsReadDataTimeout);
}

void TVostrelPacketInterface::Wakeup(int baud)
{
    // The rate must be set first, or the wake-up byte would go out at the old one.
    SetLocalBaud(baud);
    SendByte(PacketProtocol::WakeupByte);
}

QString TVostrelPacketInterface::TraceFileFormat() const
{
    // With an empty format SaveTrace writes no file and just drops the lines, so a transport that
    // wants a trace file overrides this.
    return QString();
}

void TVostrelPacketInterface::SaveTrace()
{
    // Brings in the bytes still held back as a possible PIN start, which would otherwise be
    // missing at the end of the file.
    FlushTrace();
    if (!Trace || TraceLines.isEmpty())
        return;
    const QString format = TraceFileFormat();
    if (!format.isEmpty())
        WriteTraceFile(format.arg(TraceTimeStamp()), TraceLines);
    TraceLines.clear();
}

void TVostrelPacketInterface::Purge()
{
    if (FLink)
        FLink->Purge();
}

// Changes only this side of the link; ChangeBaud also tells the gauge. An unchanged rate is not
// set again.
void TVostrelPacketInterface::SetLocalBaud(int baud)
{
    if (FLink && FLink->Baud() != baud)
        FLink->SetBaud(baud);
}

// Gives the gauge up to ms to begin answering. It neither reads nor raises, so a later read still
// decides about a timeout.
void TVostrelPacketInterface::YieldForReply(int ms)
{
    if (FLink && FLink->Available() <= 0)
        FLink->WaitReadable(ms);
}

void TVostrelPacketInterface::AddTrace(bool newBlock, const QString &text)
{
    if (newBlock) {
        // A block opens with a blank line, a header and an empty line that takes the text. 1234 ms
        // after Open, sent bytes get the header 0001234: Output. LastDirection must already be the
        // new one.
        const std::uint32_t ms = PacketProtocol::TickCount() - TraceStart;
        TraceLines.append(QString());
        TraceLines.append(QStringLiteral("%1: %2")
                              .arg(ms, 7, 10, QLatin1Char('0'))
                              .arg(LastDirection == 1 ? QStringLiteral("Output") : QStringLiteral("Input")));
        TraceLines.append(QString());
    }
    if (TraceLines.isEmpty())
        TraceLines.append(QString());
    TraceLines.last().append(text);
}

void TVostrelPacketInterface::TraceBytes(std::uint8_t direction, QByteArrayView bytes)
{
    if (!Trace || bytes.isEmpty())
        return;
    const bool newBlock = LastDirection != direction || TraceLines.isEmpty();
    if (newBlock) {
        // The old block's waiting bytes are rendered while its line is still the last one; after
        // AddTrace they would land under the wrong direction.
        FlushTrace();
        FTraceInFrame = false;
        FTracePrev = 0;
    }
    LastDirection = direction;
    if (newBlock)
        AddTrace(true, QString());
    FTraceRaw.append(bytes);
    RenderTrace(false);
}

void TVostrelPacketInterface::FlushTrace()
{
    RenderTrace(true);
}

// A PIN never reaches the trace: wherever its bytes cross the link as text
// of their own (not inside a SOH..ETB frame, where they are protocol data
// such as a slot number, and not inside a longer run of letters and digits)
// they are shown as "[PIN]". The open block is searched as one run of
// bytes, so a PIN that arrives one byte per read is found as well; the last
// bytes wait until it is clear whether they start one.
void TVostrelPacketInterface::RenderTrace(bool all)
{
    if (FTraceRaw.isEmpty() || TraceLines.isEmpty())
        return;
    // Holds back the longest PIN plus one byte, since the byte after a PIN decides whether it
    // stands alone. With a four-digit PIN and 12 bytes waiting, 5 stay and 7 are rendered. A flush
    // holds nothing.
    const qsizetype hold = all || FSecrets.isEmpty() ? 0 : FLongestSecret + 1;
    const qsizetype end = FTraceRaw.size() - hold;
    if (end <= 0)
        return;
    QString out;
    qsizetype i = 0;
    while (i < end) {
        const char c = FTraceRaw[i];
        if (!FTraceInFrame) {
            const qsizetype len = SecretAt(i, all);
            if (len > 0) {
                out.append(QStringLiteral("[PIN]"));
                // The PIN's last byte counts as the previous one, so a match straight after it is
                // seen as part of a longer run.
                FTracePrev = FTraceRaw[i + len - 1];
                i += len;
                continue;
            }
        }
        if (c == PacketProtocol::SOH)
            FTraceInFrame = true;
        else if (c == PacketProtocol::ETB)
            FTraceInFrame = false;
        out.append(PacketProtocol::ByteText(QByteArrayView(&c, 1)));
        FTracePrev = c;
        ++i;
    }
    // The bytes held back stay in FTraceRaw and are searched again with the next ones. A replaced
    // PIN may carry i past end, so i and not end is removed.
    FTraceRaw.remove(0, i);
    TraceLines.last().append(out);
}

// The length of a stand-alone PIN starting at pos, else 0.
qsizetype TVostrelPacketInterface::SecretAt(qsizetype pos, bool all) const
{
    // A letter or digit on either side rules a match out: with PIN 1234, neither x1234 nor 12345
    // is replaced, but 1234 followed by a carriage return is. At the end of the buffer it counts
    // only when all is set, because the next byte is not known yet.
    if (VostrelPacketImpl::IsWordByte(FTracePrev))
        return 0;
    const QByteArrayView rest = QByteArrayView(FTraceRaw).sliced(pos);
    for (const QByteArray &secret : FSecrets) {
        if (!rest.startsWith(secret))
            continue;
        const qsizetype after = pos + secret.size();
        if (after < FTraceRaw.size() ? !VostrelPacketImpl::IsWordByte(FTraceRaw[after]) : all)
            return secret.size();
    }
    return 0;
}

// Reads FirstPage to LastPage, both included, to the start of Buffer. Buffer grows when too short
// but is never cut, so its size does not tell how much was read.
void TVostrelPacketInterface::ReadFlashPages(int FirstPage, int LastPage, QByteArray &Buffer)
{
    using namespace PacketProtocol;
    const int pages = std::max(0, LastPage - FirstPage + 1);
    if (Buffer.size() < qsizetype(pages) * FlashPageSize)
        Buffer.resize(qsizetype(pages) * FlashPageSize);
    SendRequiredCommand({QByteArrayLiteral("R"), QByteArray::number(FirstPage), QByteArray::number(LastPage)},
                        Timeouts().Tries);
    int page = FirstPage;
    int failures = 0;
    qsizetype position = 0;
    while (page <= LastPage) {
        TPacket packet;
        ReadPacket(packet);
        QByteArray data(FlashPageSize, '\0');
        for (int i = 0; i < FlashPageSize; ++i)
            data[i] = char(HexPair(packet.Text, i * 2));
        // A page packet is two hex digits per byte, followed by two for the checksum of the
        // decoded bytes.
        const std::uint8_t crc = HexPair(packet.Text, FlashPageSize * 2);
        if (Crc8(data) == crc) {
            std::copy(data.cbegin(), data.cend(), Buffer.begin() + position);
            SendByte(ACK);
            ++page;
            failures = 0;
            position += FlashPageSize;
        } else {
            // A bad page is refused with NAK and read again into the same place. The count
            // restarts after each good page, so the fourth bad copy in a row raises.
            if (failures == 3)
                RaiseProtocol(SCommsUnableReadFlash);
            SendByte(NAK);
            ++failures;
        }
    }
    // The gauge closes the transfer with a DC4 after the last page. It must be read and
    // acknowledged here, or it would be taken for the start of the next reply.
    if (ReadByte() != DC4)
        RaiseProtocol(SCommsInvalidResponse);
    SendByte(ACK);
}

void TVostrelPacketInterface::WriteFlashPages(int FirstPage, int LastPage, QByteArrayView Buffer)
{
    using namespace PacketProtocol;
    // A short buffer is refused before the write command goes out, so no transfer is left half
    // done; bytes beyond the pages are ignored.
    const int pages = std::max(0, LastPage - FirstPage + 1);
    if (Buffer.size() < qsizetype(pages) * FlashPageSize)
        throw std::out_of_range("WriteFlashPages: buffer shorter than the pages");
    SendRequiredCommand({QByteArrayLiteral("X"), QByteArray::number(FirstPage), QByteArray::number(LastPage)},
                        Timeouts().Tries);
    for (int p = 0; p < pages; ++p) {
        const QByteArrayView data = Buffer.sliced(qsizetype(p) * FlashPageSize, FlashPageSize);
        // Each page travels as upper-case hex with its checksum behind it, and is sent as a
        // required command with its own tries.
        QByteArray field = VostrelPacketImpl::HexUpper(data);
        field.append(VostrelPacketImpl::HexUpper(QByteArray(1, char(Crc8(data)))));
        SendRequiredCommand({field}, Timeouts().Tries);
    }
    // DC4 ends the transfer, and the write counts as done only when the gauge answers it with an
    // ACK.
    SendByte(DC4);
    TPacket reply;
    ReadPacket(reply);
    if (reply.Kind != pkAck)
        RaiseProtocol(SCommsInvalidResponse);
}

void TVostrelPacketInterface::SendDle()
{
    SendByte(PacketProtocol::DLE);
}

void TVostrelPacketInterface::SendEsc()
{
    SendByte(PacketProtocol::ESC);
}

void TVostrelPacketInterface::ReadIdentification(bool &Valid, TPacketIdentification &Id)
{
    ReadIdentification(Valid, Id.Firmware, Id.Field1, Id.Field2, Id.ScreenPageBase, Id.Field4, Id.SerialNumber,
                       Id.LetterCode, Id.Field7);
}

void TVostrelPacketInterface::ReadIdentification(bool &Valid, QString &Firmware, std::int32_t &Field1,
                                                 std::int32_t &Field2, std::int32_t &ScreenPageBase,
                                                 std::int32_t &Field4, QString &SerialNumber,
                                                 std::uint8_t &LetterCode, QString &Field7)
{
    using namespace PacketProtocol;
    TPacket packet;
    ReadPacket(packet);
    if (packet.Kind != pkData)
        RaiseProtocol(SCommsUnexpectedPacket);
    // Without a known model code the method returns with Valid false and leaves the other outputs,
    // ModelIndex and the stored page base as they were.
    Valid = false;
    const QByteArray f0 = GetField(packet.Text, 0);
    const QList<QByteArray> codes = ModelCodes();
    for (int i = 0; i < codes.size(); ++i)
        if (f0.left(4) == codes[i]) {
            ModelIndex = std::uint8_t(i);
            Valid = true;
        }
    if (!Valid)
        return;
    // The page base decides which flash pages a screen write touches: only a
    // field that reads cleanly lets this connection write the screen.
    const QByteArray pageField = GetField(packet.Text, 3);
    std::int32_t pageBase = 0;
    const bool pageBaseRead = TryHexValue(pageField, pageBase);
    // The first field is the four-character model code and then three characters of firmware:
    // QASP123 gives 123.
    Firmware = FromWin1252(f0.mid(4, 3));
    Field1 = HexValueOrZero(GetField(packet.Text, 1));
    Field2 = HexValueOrZero(GetField(packet.Text, 2));
    ScreenPageBase = pageBase;
    Field4 = DecimalValueOrZero(GetField(packet.Text, 4));
    SerialNumber = FromWin1252(GetField(packet.Text, 5));
    const QByteArray letter = GetField(packet.Text, 6).toUpper();
    LetterCode = letter == "B" ? 1 : letter == "S" ? 2 : letter == "T" ? 3 : 0;
    Field7 = FromWin1252(GetField(packet.Text, 7));
    // An unreadable page base is returned as 0, which cannot be told from a real 0. Clearing the
    // stored value makes CheckScreenPages refuse, so that 0 is not used for writing.
    if (pageBaseRead)
        FIdentifiedPageBase = pageBase;
    else
        FIdentifiedPageBase.reset();
}

bool TVostrelPacketInterface::RequestBatchList()
{
    // The result of SendCommand is turned round here, while SendHashCommand returns it as it is.
    return !SendCommand({QByteArrayLiteral("A")}, Timeouts().Tries);
}

void TVostrelPacketInterface::RequestReadings(int Slot)
{
    // The readings follow as packets, to be fetched with ReadReadingsPacket until it returns
    // false.
    SendRequiredCommand({QByteArrayLiteral("C"), QByteArray::number(Slot)}, Timeouts().Tries);
}

bool TVostrelPacketInterface::SendHashCommand()
{
    return SendCommand({QByteArrayLiteral("#")}, Timeouts().Tries);
}

void TVostrelPacketInterface::ChangeBaud(int baud)
{
    const QByteArray code = PacketProtocol::BaudCodeText(baud);
    // The command still goes out at the old rate and the local side follows only when it has
    // succeeded; an error leaves the link's rate as it was.
    SendRequiredCommand({QByteArrayLiteral("Y"), code}, Timeouts().Tries);
    SetLocalBaud(baud);
}

void TVostrelPacketInterface::SendReadingAck()
{
    WriteText(QByteArrayView("O", 1));
}

void TVostrelPacketInterface::CheckScreenPages(int PageBase) const
{
    // A write needs the very page base that this connection's identification gave, and one for
    // which FirstScreenPage knows a place.
    if (!FIdentifiedPageBase || *FIdentifiedPageBase != PageBase || FirstScreenPage(PageBase) < 0)
        PacketProtocol::RaiseProtocol(SCommsScreenNotIdentified);
}

void TVostrelPacketInterface::ReadScreen(TScreenAspen &Screen, bool &Present, int PageBase)
{
    const int n = ScreenPages();
    const int first = FirstScreenPage(PageBase);
    Present = false;
    if (first < 0)
        return;
    QByteArray buffer(qsizetype(n) * FlashPageSize, char(0xFF));
    QByteArray page;
    // The first page is read alone, because its header tells whether there is an image; without
    // one the other pages are not fetched.
    ReadFlashPages(first, first, page);
    std::copy(page.cbegin(), page.cbegin() + FlashPageSize, buffer.begin());
    if (std::uint8_t(buffer[0]) != 0x60)
        return;
    const int width = std::uint8_t(buffer[1]);
    // Heights are stored in rows of eight pixels: 8 means 64, and with a width of 128 the image
    // takes 1024 bytes after the three header bytes.
    const int rows8 = std::uint8_t(buffer[2]);
    // A header that claims more than the pages hold is no image.
    if (qsizetype(width) * rows8 > buffer.size() - 3)
        return;
    QByteArray rest;
    ReadFlashPages(first + 1, first + n - 1, rest);
    std::copy(rest.cbegin(), rest.cbegin() + qsizetype(n - 1) * FlashPageSize, buffer.begin() + FlashPageSize);
    Present = true;
    Screen.SetSize(width, rows8 * 8);
    Screen.UnpackBytes(QByteArrayView(buffer).sliced(3));
}

void TVostrelPacketInterface::ClearScreen(int PageBase)
{
    CheckScreenPages(PageBase);
    const int n = ScreenPages();
    const int first = FirstScreenPage(PageBase);
    // Pages filled with 0xFF have no 0x60 at the start, so ReadScreen then reports no image.
    const QByteArray buffer(qsizetype(n) * FlashPageSize, char(0xFF));
    WriteFlashPages(first, first + n - 1, buffer);
}

void TVostrelPacketInterface::WriteScreen(const TScreenAspen &Screen, int PageBase)
{
    CheckScreenPages(PageBase);
    const int n = ScreenPages();
    const int first = FirstScreenPage(PageBase);
    QByteArray buffer(qsizetype(n) * FlashPageSize, char(0xFF));
    // Width and row count must each fit one header byte, and the packed image the space after the
    // three header bytes. This is checked before anything is sent, so an oversized screen leaves
    // the gauge's pages alone.
    if (Screen.Width() > 255 || Screen.Height() / 8 > 255 || Screen.PackedSize() > buffer.size() - 3)
        PacketProtocol::RaiseProtocol(SCommsScreenTooLarge);
    buffer[0] = char(0x60);
    buffer[1] = char(Screen.Width() & 0xFF);
    buffer[2] = char((Screen.Height() / 8) & 0xFF);
    Screen.PackBytes(buffer.data() + 3);
    WriteFlashPages(first, first + n - 1, buffer);
}

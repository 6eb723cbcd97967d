#include "tests/sim/UnitSimPty.h"
#include "tests/sim/UnitMemoryLink.h"
#include "platform/UnitException.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace SimPtyImpl {

// The kernel's termios2, which carries the rate as a number (BOTHER).
struct KernelTermios2
{
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
constexpr unsigned long GetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long SetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t CBaudMask = 0010017;
constexpr tcflag_t BOther = 0010000;

} // namespace SimPtyImpl

int SimTerminalBaud(int fd)
{
    SimPtyImpl::KernelTermios2 t{};
    if (ioctl(fd, SimPtyImpl::GetTermios2, &t) != 0)
        return 0;
    return int(t.c_ospeed);
}

bool SimSetTerminalBaud(int fd, int baud)
{
    SimPtyImpl::KernelTermios2 t{};
    if (ioctl(fd, SimPtyImpl::GetTermios2, &t) != 0)
        return false;
    t.c_cflag &= ~SimPtyImpl::CBaudMask;
    t.c_cflag |= SimPtyImpl::BOther;
    t.c_cflag &= ~(SimPtyImpl::CBaudMask << 16); // input rate follows the output rate
    t.c_ispeed = speed_t(baud);
    t.c_ospeed = speed_t(baud);
    return ioctl(fd, SimPtyImpl::SetTermios2, &t) == 0;
}

TSimPty::TSimPty()
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    FMaster = master;
    FSlaveKeep = slave;
    FSlavePath = QString::fromLocal8Bit(name);
}

TSimPty::~TSimPty()
{
    Stop();
    if (FSlaveKeep >= 0)
        ::close(FSlaveKeep);
    if (FMaster >= 0)
        ::close(FMaster);
}

void TSimPty::Start(TReceiver receiver)
{
    FReceiver = std::move(receiver);
    FStop = false;
    FThread = std::thread([this] { Run(); });
}

void TSimPty::Stop()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

void TSimPty::Run()
{
    char buffer[4096];
    while (!FStop) {
        pollfd p{FMaster, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        // Busy before the read takes the bytes off the line, so Busy never
        // misses them in between.
        FInFlight = true;
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n > 0) {
            std::lock_guard g(FLock);
            if (FReceiver)
                FReceiver(QByteArrayView(buffer, n), SimTerminalBaud(FMaster));
        }
        FInFlight = false;
    }
}

bool TSimPty::Busy() const
{
    // poll, not FIONREAD: bytes the host wrote sit in the terminal's flip
    // buffer until a kernel worker moves them over, which a loaded machine
    // may put off for a long while; FIONREAD does not count them, poll
    // waits for that move first.
    if (FMaster >= 0) {
        pollfd p{FMaster, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
            return true;
    }
    return FInFlight.load();
}

void TSimPty::Hangup()
{
    Stop();
    if (FSlaveKeep >= 0)
        ::close(FSlaveKeep);
    FSlaveKeep = -1;
    if (FMaster >= 0)
        ::close(FMaster);
    FMaster = -1;
}

void TSimPty::Send(QByteArrayView bytes, int baud)
{
    if (FMaster < 0)
        return;
    const QByteArray out = baud == SimTerminalBaud(FMaster) ? bytes.toByteArray() : SimGarble(bytes);
    // Paced: chunks of about a millisecond of line time, each sent when the
    // line is free again, so the average rate is exactly baud/10.
    const qsizetype chunk = FPaced ? std::max<qsizetype>(1, baud / 10000) : out.size();
    const double secondsPerByte = baud > 0 ? 10.0 / baud : 0;
    // A line that was idle starts now; within one send the bytes follow
    // back to back, so a late wake-up is made good by the next chunk.
    if (FPaced && FLineFree < std::chrono::steady_clock::now())
        FLineFree = std::chrono::steady_clock::now();
    qsizetype done = 0;
    while (done < out.size()) {
        const qsizetype want = std::min(chunk, out.size() - done);
        if (FPaced) {
            std::this_thread::sleep_until(FLineFree);
            FLineFree += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(secondsPerByte * double(want)));
        }
        const ssize_t n = ::write(FMaster, out.constData() + done, size_t(want));
        if (n > 0) {
            done += n;
        } else if (errno == EAGAIN || errno == EINTR) {
            // A host that stopped reading: give up once the simulator stops.
            if (FStop)
                return;
            pollfd p{FMaster, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

TFdLink::TFdLink(const QString &path, int baud)
{
    FFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FFd < 0)
        throw Exception(QStringLiteral("Communications Error"));
    termios t{};
    tcgetattr(FFd, &t);
    cfmakeraw(&t);
    tcsetattr(FFd, TCSANOW, &t);
    SetBaud(baud);
}

TFdLink::~TFdLink()
{
    Close();
}

bool TFdLink::Connected()
{
    return FFd >= 0;
}

void TFdLink::Write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (FFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(FFd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (errno == EAGAIN || errno == EINTR) {
            pollfd p{FFd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            throw Exception(QStringLiteral("Communications Error"));
        }
    }
}

int TFdLink::Available()
{
    int n = 0;
    if (FFd < 0 || ioctl(FFd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool TFdLink::WaitReadable(int timeoutMs)
{
    if (FFd < 0)
        return false;
    pollfd p{FFd, POLLIN, 0};
    return ::poll(&p, 1, std::max(0, timeoutMs)) > 0 && (p.revents & POLLIN);
}

int TFdLink::ReadSome(char *buffer, int max)
{
    if (FFd < 0 || max <= 0)
        return 0;
    const ssize_t n = ::read(FFd, buffer, size_t(max));
    return n > 0 ? int(n) : 0;
}

void TFdLink::Purge()
{
    if (FFd >= 0)
        tcflush(FFd, TCIFLUSH);
}

void TFdLink::SetBaud(int baud)
{
    if (FFd >= 0 && SimSetTerminalBaud(FFd, baud))
        FBaud = baud;
}

int TFdLink::Baud()
{
    return FBaud;
}

void TFdLink::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

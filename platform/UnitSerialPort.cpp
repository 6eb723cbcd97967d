/*
 * Drives a serial line through a non-blocking descriptor: Open locks the device and sets it to raw
 * mode, and poll supplies the waiting that reads and writes do not do themselves. The speed is
 * applied after the other line settings, because a rate without a termios constant needs a
 * different ioctl. Errors are turned into text by Fail. A separate event descriptor, made with the
 * object and kept across Open and Close, lets StopWaits end a WaitInput.
 */
#include "platform/UnitSerialPort.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace UnitSerialPortImpl {

// The kernel's termios2 (asm-generic layout, as on x86 and ARM): <termios.h>
// and <asm/termbits.h> cannot be included together, so the layout is
// restated here for the two ioctls that set an arbitrary speed.
struct TKernelTermios2
{
    // Field order and sizes must match the kernel's, since it copies this block as raw bytes and
    // the size is also part of the ioctl numbers below: 16 + 1 + 19 + 8 = 44 bytes.
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};

#if defined(__powerpc__) || defined(__sparc__) || defined(__mips__) || defined(__alpha__)
// Without termios2 only the rates in the table can be set; ApplySpeed refuses others with EINVAL,
// and QuerySpeed searches the table backwards.
constexpr bool HaveTermios2 = false;
constexpr unsigned long IoctlGetTermios2 = 0;
constexpr unsigned long IoctlSetTermios2 = 0;
#else
constexpr bool HaveTermios2 = true;
constexpr unsigned long IoctlGetTermios2 = _IOR('T', 0x2A, TKernelTermios2);
constexpr unsigned long IoctlSetTermios2 = _IOW('T', 0x2B, TKernelTermios2);
#endif
constexpr tcflag_t KernelBaudMask = 0x0000100F; // CBAUD
constexpr tcflag_t KernelBaudOther = 0x00001000; // BOTHER

struct TRateConstant
{
    int Rate;
    speed_t Constant;
};

constexpr TRateConstant RateConstants[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},
    {150, B150},       {200, B200},       {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Leaves constant untouched when the rate is not listed; Configure relies on this to keep its
// B9600 preset.
bool FindRateConstant(int rate, speed_t &constant)
{
    for (const TRateConstant &r : RateConstants) {
        if (r.Rate == rate) {
            constant = r.Constant;
            return true;
        }
    }
    return false;
}

// Calls that a device without modem lines refuses (a pseudo-terminal says
// ENOTTY, some drivers EINVAL); those are not failures of the link.
bool IsNoModemLines(int error)
{
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP;
}

} // namespace UnitSerialPortImpl

TSerialPort::TSerialPort() : FStopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TSerialPort::~TSerialPort()
{
    Close();
    if (FStopFd >= 0)
        ::close(FStopFd);
}

void TSerialPort::StopWaits()
{
    if (FStopFd < 0)
        return;
    // An eventfd takes an eight-byte integer. WaitInput polls the counter without reading it back,
    // so the signal also ends waits that start later.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FStopFd, &one, sizeof one);
}

bool TSerialPort::IsStandardRate(int rate)
{
    speed_t constant;
    return UnitSerialPortImpl::FindRateConstant(rate, constant);
}

// Gives the output speed in bits per second, or -1 when it cannot be read or has no table entry.
// With termios2 the kernel supplies the number itself, so unlisted rates are reported too.
int TSerialPort::QuerySpeed(int fd)
{
    if constexpr (UnitSerialPortImpl::HaveTermios2) {
        UnitSerialPortImpl::TKernelTermios2 tio2{};
        if (::ioctl(fd, UnitSerialPortImpl::IoctlGetTermios2, &tio2) != 0)
            return -1;
        return static_cast<int>(tio2.c_ospeed);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return -1;
    const speed_t constant = ::cfgetospeed(&tio);
    for (const auto &r : UnitSerialPortImpl::RateConstants)
        if (r.Constant == constant)
            return r.Rate;
    return -1;
}

// Returns false so that callers can write "return Fail(errno)". Pass a saved errno if another
// system call comes in between.
bool TSerialPort::Fail(int error)
{
    FErrorText = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool TSerialPort::Open(const QString &devicePath, const TLineSettings &settings)
{
    // A port already open is given up first, even if opening the new one then fails.
    Close();
    FErrorText.clear();
    const QByteArray path = QFile::encodeName(devicePath);
    // O_NONBLOCK keeps open from waiting for a carrier and makes later reads and writes return at
    // once; O_NOCTTY keeps the port from becoming the controlling terminal.
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    if (!::isatty(fd)) {
        ::close(fd);
        return Fail(ENOTTY);
    }
    // Two openers of one port would steal each other's bytes: refuse the
    // second, also between processes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno. A lock held elsewhere is reported as a busy
        // device.
        const int error = errno;
        ::close(fd);
        return Fail(error == EWOULDBLOCK ? EBUSY : error);
    }
    ::ioctl(fd, TIOCEXCL);
    // Must be set before Configure, which works on FFd, and lets Close clean up if that fails.
    FFd = fd;
    FPath = devicePath;
    if (!Configure(settings)) {
        const QString text = FErrorText;
        Close();
        FErrorText = text;
        return false;
    }
    return true;
}

void TSerialPort::Close()
{
    // Makes a repeated Close harmless, as Open and the destructor both call it unconditionally.
    if (FFd < 0)
        return;
    ::ioctl(FFd, TIOCNXCL);
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

void TSerialPort::ApplyLineSettings(termios &tio, const TLineSettings &settings)
{
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Size and parity are bit fields, so old bits must go before new ones are or-ed in, or the two
    // would mix.
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    switch (settings.DataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    // Anything but 5, 6 or 7 means eight data bits; likewise anything but 2 stop bits below means
    // one.
    default: tio.c_cflag |= CS8; break;
    }
    if (settings.StopBits == 2)
        tio.c_cflag |= CSTOPB;
    switch (settings.Parity) {
    case ParityOdd: tio.c_cflag |= PARENB | PARODD; break;
    case ParityEven: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
    case ParityMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case ParitySpace: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (settings.Flow == FlowHardware)
        tio.c_cflag |= CRTSCTS;
    else if (settings.Flow == FlowXonXoff)
        tio.c_iflag |= IXON | IXOFF;
    // With both at zero a read returns at once, giving 0 when no byte is there. Read therefore has
    // to tell an idle line from a lost device.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

bool TSerialPort::Configure(const TLineSettings &settings)
{
    termios tio{};
    if (::tcgetattr(FFd, &tio) != 0)
        return Fail(errno);
    ApplyLineSettings(tio, settings);
    // Stands in for a rate outside the table, such as 250000, until ApplySpeed sets the real one
    // at the end.
    speed_t constant = B9600;
    UnitSerialPortImpl::FindRateConstant(settings.Baud, constant);
    ::cfsetispeed(&tio, constant);
    ::cfsetospeed(&tio, constant);
    if (::tcsetattr(FFd, TCSANOW, &tio) != 0)
        return Fail(errno);
    FSettings = settings;
    return ApplySpeed(settings.Baud);
}

// Listed rates such as 115200 go through termios, others such as 250000 through termios2. Both
// read the current attributes first, so that only the speed changes.
bool TSerialPort::ApplySpeed(int rate)
{
    if (rate <= 0)
        return Fail(EINVAL);
    speed_t constant;
    if (UnitSerialPortImpl::FindRateConstant(rate, constant)) {
        termios tio{};
        if (::tcgetattr(FFd, &tio) != 0)
            return Fail(errno);
        ::cfsetispeed(&tio, constant);
        ::cfsetospeed(&tio, constant);
        if (::tcsetattr(FFd, TCSANOW, &tio) != 0)
            return Fail(errno);
        return true;
    }
    if constexpr (!UnitSerialPortImpl::HaveTermios2)
        return Fail(EINVAL);
    UnitSerialPortImpl::TKernelTermios2 tio2{};
    if (::ioctl(FFd, UnitSerialPortImpl::IoctlGetTermios2, &tio2) != 0)
        return Fail(errno);
    // The whole speed field is cleared first because it holds a code, not independent flags;
    // BOTHER then tells the kernel to take the number in c_ospeed.
    tio2.c_cflag &= ~UnitSerialPortImpl::KernelBaudMask;
    tio2.c_cflag |= UnitSerialPortImpl::KernelBaudOther;
    tio2.c_cflag &= ~(UnitSerialPortImpl::KernelBaudMask << 16); // input speed follows output
    tio2.c_ispeed = static_cast<speed_t>(rate);
    tio2.c_ospeed = static_cast<speed_t>(rate);
    if (::ioctl(FFd, UnitSerialPortImpl::IoctlSetTermios2, &tio2) != 0)
        return Fail(errno);
    return true;
}

bool TSerialPort::SetBaud(int rate)
{
    // On a closed port the rate is only noted, unchecked; Open applies the settings passed to it.
    if (FFd < 0) {
        FSettings.Baud = rate;
        return true;
    }
    if (!ApplySpeed(rate))
        return false;
    // Stored only once the device has accepted it, so a refused rate leaves the old one on record.
    FSettings.Baud = rate;
    return true;
}

bool TSerialPort::SetModemBit(int bit, bool on)
{
    if (FFd < 0)
        return Fail(EBADF);
    // Sets or clears just the given bit, so RTS and DTR do not disturb each other.
    if (::ioctl(FFd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    const int error = errno;
    if (UnitSerialPortImpl::IsNoModemLines(error))
        return true;
    return Fail(error);
}

bool TSerialPort::SetRTS(bool on)
{
    return SetModemBit(TIOCM_RTS, on);
}

bool TSerialPort::SetDTR(bool on)
{
    return SetModemBit(TIOCM_DTR, on);
}

// False also stands for a closed port and for a device without modem lines; no error text is set.
bool TSerialPort::CTS() const
{
    if (FFd < 0)
        return false;
    int bits = 0;
    if (::ioctl(FFd, TIOCMGET, &bits) != 0)
        return false;
    return (bits & TIOCM_CTS) != 0;
}

int TSerialPort::InCount()
{
    if (FFd < 0) {
        Fail(EBADF);
        return -1;
    }
    // A device that was unplugged (or a pseudo-terminal whose other side
    // closed) reports a hang-up; the count alone would read as "nothing yet".
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 && errno != EINTR) {
        Fail(errno);
        return -1;
    }
    int count = 0;
    if (::ioctl(FFd, FIONREAD, &count) != 0) {
        Fail(errno);
        return -1;
    }
    // Bytes that arrived before a hang-up are still counted; the error shows only once they have
    // been read.
    if (count == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        Fail(EIO);
        return -1;
    }
    return count;
}

// Returns 1 for input, 0 for a time-out or stop, -1 for an error. A negative timeout is taken as
// 0, so it does not wait forever. An interrupted poll starts again with the full time.
int TSerialPort::WaitInput(int timeoutMs)
{
    if (FFd < 0) {
        Fail(EBADF);
        return -1;
    }
    pollfd p[2] = {{FFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, FStopFd >= 0 ? 2 : 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        Fail(errno);
        return -1;
    }
    // Tested first, so waiting data wins over both a stop signal and a hang-up.
    if (p[0].revents & POLLIN)
        return 1;
    if (r == 0 || p[0].revents == 0)
        return 0; // time out, or stopped
    Fail(EIO); // hang-up or error without data
    return -1;
}

// Does not wait: it returns what is there, up to maxCount, or 0 when there is nothing yet.
int TSerialPort::Read(char *buffer, int maxCount)
{
    if (FFd < 0) {
        Fail(EBADF);
        return -1;
    }
    if (maxCount <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, static_cast<size_t>(maxCount));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0) {
            // Nothing yet, or the end of a device that went away.
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                Fail(EIO);
                return -1;
            }
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        Fail(errno);
        return -1;
    }
}

// The kernel may take only part of the bytes: if 60 of 100 go, the next round starts at byte 60.
// Success means the kernel has accepted them all, not that they have left the line.
bool TSerialPort::Write(const char *buffer, int count, int timeoutMs)
{
    if (FFd < 0)
        return Fail(EBADF);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(FFd, buffer + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return Fail(errno);
        pollfd p{FFd, POLLOUT, 0};
        // The limit applies to each wait for room, not to the whole call, so a slow but moving
        // line can take longer in total.
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0)
            return Fail(ETIMEDOUT);
        if (ready < 0 && errno != EINTR)
            return Fail(errno);
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return Fail(EIO);
    }
    return true;
}

// Discards bytes received but not read, written but not sent, or both. With neither asked for, it
// succeeds without touching the device.
bool TSerialPort::Purge(bool input, bool output)
{
    if (FFd < 0)
        return Fail(EBADF);
    int which = -1;
    if (input && output)
        which = TCIOFLUSH;
    else if (input)
        which = TCIFLUSH;
    else if (output)
        which = TCOFLUSH;
    if (which < 0)
        return true;
    if (::tcflush(FFd, which) != 0)
        return Fail(errno);
    return true;
}

#pragma once
// A pseudo-terminal for link tests: the test holds the master side and plays
// the device, the code under test opens the slave path like a serial port.
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class TPtyPair
{
public:
    TPtyPair()
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            return;
        char name[128] = {};
        if (::ptsname_r(FMaster, name, sizeof name) == 0)
            FSlavePath = QString::fromLocal8Bit(name);
    }
    ~TPtyPair() { CloseMaster(); }
    TPtyPair(const TPtyPair &) = delete;
    TPtyPair &operator=(const TPtyPair &) = delete;

    bool Valid() const { return FMaster >= 0 && !FSlavePath.isEmpty(); }
    int Master() const { return FMaster; }
    QString SlavePath() const { return FSlavePath; }

    void CloseMaster()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }

    bool Send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(FMaster, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            pollfd p{FMaster, POLLOUT, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
        }
        return true;
    }

    // Whatever the other side sent, waiting until count bytes have come or
    // waitMs passed without any.
    QByteArray Receive(qsizetype count, int waitMs = 2000)
    {
        QByteArray result;
        while (result.size() < count) {
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                break;
            }
            result.append(buffer, n);
        }
        return result;
    }

private:
    int FMaster = -1;
    QString FSlavePath;
};

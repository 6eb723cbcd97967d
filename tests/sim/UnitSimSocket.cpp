/*
 * Serves the gauge's end of a socket pair: Run waits on its own thread for host bytes and hands
 * them to the receiver, and Send writes the answers back. The destructor ends that thread before
 * it closes the descriptors.
 */
#include "tests/sim/UnitSimSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TSimSocketPeer::TSimSocketPeer(TReceiver receiver) : FReceiver(std::move(receiver))
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || ::pipe2(FWake, O_CLOEXEC) != 0)
        return;
    FHost = pair[0];
    FGauge = pair[1];
    FThread = std::thread([this] { Run(); });
}

TSimSocketPeer::~TSimSocketPeer()
{
    FStop = true;
    // Run polls without a timeout, so the flag alone would not wake it.
    if (FWake[1] >= 0)
        (void)::write(FWake[1], "x", 1);
    if (FThread.joinable())
        FThread.join();
    for (int fd : {FHost, FGauge, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

int TSimSocketPeer::TakeHostEnd()
{
    const int fd = FHost;
    FHost = -1;
    return fd;
}

void TSimSocketPeer::Send(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0 && FGauge >= 0) {
        // MSG_NOSIGNAL turns a closed host end into an error instead of a SIGPIPE; a partial send
        // goes round again.
        const ssize_t n = ::send(FGauge, p, static_cast<std::size_t>(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

void TSimSocketPeer::Hangup()
{
    // Shut down, not closed: Run sees the end of the stream while the descriptor stays valid for
    // the destructor.
    if (FGauge >= 0)
        ::shutdown(FGauge, SHUT_RDWR);
}

void TSimSocketPeer::Run()
{
    char buffer[512];
    while (!FStop) {
        pollfd fds[2] = {{FGauge, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t n = ::recv(FGauge, buffer, sizeof buffer, 0);
        if (n <= 0)
            return; // the host closed, or the gauge hung up
        FReceiver(QByteArrayView(buffer, n));
    }
}

#include "core/folders/UnitThreadDirectory.h"
#include "platform/UnitFd.h"
#include "platform/UnitThreadHandOver.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace ThreadDirectoryImpl {

// Names created, deleted or renamed, contents written, times changed; and
// the folder itself going away.
constexpr std::uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// After one of these the watch is dead: the folder was deleted, renamed
// away or unmounted.
constexpr std::uint32_t GoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// Within a burst the changes are read in steps, so a stream of thousands of
// changes costs a few reads a second rather than one per change.
constexpr int StepMs = 20;

// Reads every change queued now; returns how many there were.
int ReadChanges(int fd, bool &gone)
{
    alignas(inotify_event) char buffer[64 * 1024];
    int count = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return count; // EAGAIN: nothing more for now
        for (const char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            if (event->mask & GoneMask)
                gone = true;
            ++count;
            p += sizeof(inotify_event) + event->len;
        }
    }
}

} // namespace ThreadDirectoryImpl

TThreadDirectory::TThreadDirectory(QObject *window, const QString &path, std::int32_t tag,
                                   const TThreadDirectoryTimings &timings)
    : FWindow(window), FTag(tag), FTimings(timings), FPath(path)
{
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    SetPriority(tpLowest);
}

TThreadDirectory::~TThreadDirectory()
{
    Terminate(); // wakes the thread
    WaitFor();
    ::close(FWakeFd);
}

void TThreadDirectory::SetPath(const QString &path)
{
    {
        std::lock_guard guard(FLock);
        FPath = path;
    }
    Wake();
}

QString TThreadDirectory::GetPath() const
{
    std::lock_guard guard(FLock);
    return FPath;
}

QString TThreadDirectory::WatchedPath() const
{
    std::lock_guard guard(FLock);
    return FWatched;
}

void TThreadDirectory::SetWatched(const QString &path)
{
    std::lock_guard guard(FLock);
    FWatched = path;
}

void TThreadDirectory::Wake()
{
    const std::uint64_t one = 1;
    while (::write(FWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool TThreadDirectory::WaitWake(int timeoutMs)
{
    pollfd wake{FWakeFd, POLLIN, 0};
    int r;
    while ((r = ::poll(&wake, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (r <= 0)
        return false;
    std::uint64_t count = 0;
    while (::read(FWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    return true;
}

void TThreadDirectory::Post()
{
    if (FWindow)
        PostHandedOver(FWindow, std::make_unique<TFolderChangeEvent>(FTag));
}

void TThreadDirectory::ReadBurst(int notifyFd, bool &gone)
{
    const auto nowMs = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    TFolderBurst burst(nowMs(), FTimings.QuietMs, FTimings.LongestBurstMs);
    for (;;) {
        if (ThreadDirectoryImpl::ReadChanges(notifyFd, gone) > 0)
            burst.Changed(nowMs());
        if (gone || Terminated())
            return;
        const std::int64_t now = nowMs();
        if (burst.Over(now))
            return;
        // A wake (new path, stop) ends the burst; the event stays signalled
        // for the main wait to handle.
        pollfd wake{FWakeFd, POLLIN, 0};
        if (::poll(&wake, 1, std::min(ThreadDirectoryImpl::StepMs, std::max(burst.WaitMs(now), 1))) > 0)
            return;
    }
}

void TThreadDirectory::Execute()
{
    while (!Terminated()) {
        // 1. A watch on the current path.
        const QString path = GetPath();
        TFd notify(path.isEmpty() ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        int watch = -1;
        if (notify.Get() >= 0)
            watch = ::inotify_add_watch(notify.Get(), QFile::encodeName(path).constData(),
                                        ThreadDirectoryImpl::WatchMask);
        if (watch < 0) {
            // 2. No such folder: sleep until the path changes or we stop.
            SetWatched(QString());
            WaitWake(-1);
            continue;
        }
        SetWatched(path);
        ++FWatchCount;

        // 3. Changes and wakes.
        bool gone = false;
        while (!Terminated() && !gone) {
            pollfd fds[2] = {{FWakeFd, POLLIN, 0}, {notify.Get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // A wake first: a folder that never stops changing must not
            // hold off a new path or a stop.
            if (fds[0].revents & POLLIN) {
                // Several path changes in a row count once.
                WaitWake(0);
                while (!Terminated() && WaitWake(100)) {
                }
                break;
            }
            if (fds[1].revents & POLLIN) {
                ReadBurst(notify.Get(), gone);
                if (!Terminated())
                    Post();
                continue;
            }
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
                break;
        }
        SetWatched(QString());
    }
}

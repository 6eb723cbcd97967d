#pragma once
// Watches one folder for files and sub-folders being created, deleted,
// renamed or written, and tells a window with one posted event per burst of
// changes. The main window runs two: tag 0 on the parent of the selected data
// folder, tag 1 on the selected folder.
//
//   auto watcher = std::make_unique<TThreadDirectory>(mainWindow, folder, 1);
//   watcher->Start();
//   watcher->SetPath(other);        // re-target, no restart
//   ...
//   watcher.reset();                // stops, wakes and waits
//
// The window receives a TFolderChangeEvent whose Tag() names the watcher. A
// folder that is deleted or renamed away gives one last event and ends its
// watch; the thread then sleeps until its path is set again. The window must
// outlive the watcher (stop the watcher first).
#include "core/UnitCoreTimings.h"
#include "platform/UnitVostThread.h"

#include <QEvent>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

class QObject;

// The event number the folder watchers post (the Windows program's WM_APP + 3001).
inline constexpr int FolderChangeMessage = 0x8000 + 3001;

class TFolderChangeEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(FolderChangeMessage);
    explicit TFolderChangeEvent(std::int32_t tag) : QEvent(EventType), FTag(tag) {}
    // The watcher's tag (the message's wParam; its lParam is always 0).
    std::int32_t Tag() const { return FTag; }

private:
    std::int32_t FTag;
};

// When a burst of changes is over: a quiet time after its last change, or
// the longest burst after its first, so a folder written without pause still
// gets an event now and then. Times are milliseconds of any steady clock.
class TFolderBurst
{
public:
    TFolderBurst(std::int64_t startMs, int quietMs, int longestMs)
        : FStart(startMs), FLast(startMs), FQuietMs(quietMs), FLongestMs(longestMs)
    {
    }
    void Changed(std::int64_t nowMs) { FLast = nowMs; }
    bool Over(std::int64_t nowMs) const { return WaitMs(nowMs) == 0; }
    // How long from now until the burst is over, if nothing changes meanwhile.
    int WaitMs(std::int64_t nowMs) const
    {
        const std::int64_t end = std::min(FLast + FQuietMs, FStart + FLongestMs);
        return end <= nowMs ? 0 : int(std::min<std::int64_t>(end - nowMs, 1 << 30));
    }

private:
    std::int64_t FStart;
    std::int64_t FLast;
    int FQuietMs;
    int FLongestMs;
};

class TThreadDirectory : public TVostThread
{
public:
    // Created suspended, at the lowest priority.
    TThreadDirectory(QObject *window, const QString &path, std::int32_t tag,
                     const TThreadDirectoryTimings &timings = {});
    ~TThreadDirectory() override;

    // Replaces the path and wakes the thread, which then watches the new folder.
    void SetPath(const QString &path);
    QString GetPath() const;
    // Wakes the thread from its wait (it re-reads its path).
    void Wake();

    QObject *Window() const { return FWindow; }
    std::int32_t Tag() const { return FTag; }

    // The folder being watched now; empty while the thread waits for a path
    // that exists.
    QString WatchedPath() const;
    // How many times a watch was opened; it stays still while the thread sleeps.
    int WatchCount() const { return FWatchCount.load(); }

    const TThreadDirectoryTimings &Timings() const { return FTimings; }

protected:
    void Execute() override;
    void TerminatedSet() override { Wake(); }

private:
    // Waits on the wake event alone; timeoutMs < 0 waits without limit.
    // True when the event was signalled (and is reset now).
    bool WaitWake(int timeoutMs);
    // Reads the changes of one burst; `gone` when the folder itself went away.
    void ReadBurst(int notifyFd, bool &gone);
    void Post();
    void SetWatched(const QString &path);

    QObject *FWindow;
    const std::int32_t FTag;
    const TThreadDirectoryTimings FTimings;
    mutable std::mutex FLock; // guards FPath and FWatched
    QString FPath;
    QString FWatched;
    int FWakeFd = -1;
    std::atomic<int> FWatchCount{0};
};

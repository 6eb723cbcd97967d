#pragma once
// What the archive and restore threads share: progress texts for the main
// thread, shown once per whole percent, and how the thread ended with the
// failure's message.
#include "platform/UnitResString.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

inline constexpr TResStringRec SZipPleaseWait{4620, "SZipPleaseWait", "Please Wait..."};
inline constexpr TResStringRec SArchivingFile{4621, "SArchivingFile", "Archiving '%s'"};
inline constexpr TResStringRec SRestoringFile{4622, "SRestoringFile", "Restoring '%s'"};

// How an archive or restore thread ended.
enum class TZipThreadResult { Running, Completed, Stopped, Failed };

class TZipFile;
class TZippit;

// The percentage shown for entry index of total (the last index): index /
// total * 100, halves to even; -1 when total is 0 (nothing to show).
int ZipProgressPercent(int index, int total);

// The last part of an entry name ("Site A/Sub/" gives "Sub").
QString ZipEntryFileName(const QString &name);

class TThreadZip : public TVostThread
{
public:
    // On the main thread; the receiver reads StatusText().
    std::function<void()> OnStatus;

    QString StatusText() const; // read in OnStatus
    TZipThreadResult Result() const { return FResult.load(); }
    // The failure's message (empty unless Result() is Failed).
    QString ErrorText() const;
    // What the run left out: for an archive the files that are symbolic
    // links (never read through), for a restore the entries whose names
    // would leave the destination or lead through a link.
    QStringList SkippedEntries() const;

    const QString ZipFileName;
    int LastPercent = -1;

protected:
    explicit TThreadZip(const QString &zipFileName);

    // Shows "Please Wait...", then runs `work` on a new ZIP object whose
    // progress shows as `step` texts ("Archiving '%s'"). Completed or Stopped
    // as `work` returns; Failed with the message of what it throws.
    void Run(const TResStringRec &step, const std::function<bool(TZippit &)> &work);

    mutable std::mutex FMutex;

private:
    void ShowStatus(const QString &text);

    QString FStatusText;
    QString FErrorText;
    QStringList FSkipped;
    std::atomic<TZipThreadResult> FResult{TZipThreadResult::Running};
};

#pragma once
// Archives the chosen files and folders into a ZIP file in the background
// (folder caches left out), reporting progress texts to the main thread.
//
// Created suspended and self-freeing; the owner sets the events, starts it
// and learns of its end through OnTerminate, where Result() and ErrorText()
// tell how it went. A failed or stopped archive leaves an earlier file of
// that name as it was.
#include "core/UnitFileList.h"
#include "platform/UnitResString.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <functional>

inline constexpr TResStringRec SPleaseWait{4620, "SPleaseWait", "Please Wait..."};
inline constexpr TResStringRec SArchivingFile{4621, "SArchivingFile", "Archiving '%s'"};
inline constexpr TResStringRec SRestoringFile{4622, "SRestoringFile", "Restoring '%s'"};

// How an archive or restore thread ended.
enum class TZipThreadResult { Running, Completed, Stopped, Failed };

class TZipFile;

// The percentage shown for entry index of total (the last index): index /
// total * 100, halves to even; -1 when total is 0 (nothing to show).
int ZipProgressPercent(int index, int total);

// The last part of an entry name ("Site A/Sub/" gives "Sub").
QString ZipEntryFileName(const QString &name);

class TThreadArchive : public TVostThread
{
public:
    TThreadArchive(const QString &zipFileName, const TFileList &fileList, const QString &baseFolder);
    ~TThreadArchive() override;

    // On the main thread; the receiver reads StatusText().
    std::function<void()> OnStatus;

    QString StatusText() const; // read in OnStatus
    TZipThreadResult Result() const { return FResult.load(); }
    // The failure's message (empty unless Result() is Failed).
    QString ErrorText() const;

    const QString ZipFileName;
    const QString BaseFolder;
    int LastPercent = -1;

protected:
    void Execute() override;

private:
    void Progress(TZipFile *sender, int index, bool &goOn, const QString &name, int total);
    void ShowStatus(const QString &text);

    TFileList FFileList;
    mutable std::mutex FMutex;
    QString FStatusText;
    QString FErrorText;
    std::atomic<TZipThreadResult> FResult{TZipThreadResult::Running};
};

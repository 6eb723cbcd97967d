/*
 * Holds what the archive and restore threads share. Run creates the zipper, turns its progress
 * into status texts and maps the outcome of the work callback: true gives Completed, false
 * Stopped, a standard exception Failed. FMutex guards the texts and the skipped list, which other
 * threads can read through the getters.
 */
#include "core/archive/UnitThreadZip.h"
#include "core/UnitLogCore.h"

#include "core/batch/UnitBatchTypes.h"
#include "core/archive/UnitZippit.h"

#include <cmath>

int ZipProgressPercent(int index, int total)
{
    if (total <= 0)
        return -1;
    // In the default rounding mode halves go to the even number: 1 of 8 is 12.5 and gives 12, 3 of
    // 8 is 37.5 and gives 38.
    return int(std::nearbyint(double(index) / double(total) * 100.0));
}

QString ZipEntryFileName(const QString &name)
{
    QString s = name;
    while (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    // "docs/sub/" gives "sub"; without a separator both searches yield -1 and the whole name is
    // returned.
    const qsizetype at = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(at + 1);
}

TThreadZip::TThreadZip(const QString &zipFileName) : ZipFileName(zipFileName)
{
    SetFreeOnTerminate(true);
}

QString TThreadZip::StatusText() const
{
    std::lock_guard lock(FMutex);
    return FStatusText;
}

QString TThreadZip::ErrorText() const
{
    std::lock_guard lock(FMutex);
    return FErrorText;
}

QStringList TThreadZip::SkippedEntries() const
{
    std::lock_guard lock(FMutex);
    return FSkipped;
}

void TThreadZip::ShowStatus(const QString &text)
{
    {
        std::lock_guard lock(FMutex);
        FStatusText = text;
    }
    // The mutex is released by now, because OnStatus may call StatusText(), which locks it on the
    // main thread while this one waits.
    if (OnStatus)
        Synchronize([this] { OnStatus(); });
}

void TThreadZip::Run(const TResStringRec &step, const std::function<bool(TZippit &)> &work)
{
    try {
        TZippit zip;
        zip.OnProgress = [this, &step](TZipFile *, int index, bool &goOn, const QString &name, int total) {
            const int percent = ZipProgressPercent(index, total);
            if (percent < 0 || percent == LastPercent)
                return;
            LastPercent = percent;
            goOn = !Terminated();
            if (goOn)
                ShowStatus(BatchText(step, {ZipEntryFileName(name)}));
        };
        ShowStatus(LoadResString(SZipPleaseWait));
        // Must run before zip goes out of scope, so both the normal and the exception path call
        // it.
        const auto keepSkipped = [this, &zip] {
            std::lock_guard lock(FMutex);
            FSkipped = zip.SkippedEntries();
        };
        try {
            FResult = work(zip) ? TZipThreadResult::Completed : TZipThreadResult::Stopped;
        } catch (...) {
            keepSkipped();
            throw;
        }
        keepSkipped();
        if (!zip.SkippedEntries().isEmpty())
            qCWarning(lcCore) << "Left out of" << ZipFileName << zip.SkippedEntries();
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Archive thread failed:" << e.what();
        {
            std::lock_guard lock(FMutex);
            FErrorText = QString::fromUtf8(e.what());
        }
        FResult = TZipThreadResult::Failed;
    }
}

/*
 * Runs the handheld download as a state machine on its own thread. Execute goes from Poll to
 * BatchList, where ListBatches fills the shared BatchList with names and reading counts, and then
 * idles; in the Download state ImportBatches replaces the tagged entries with the full batches
 * read from their files. Both steps open their own remote connection, close it on leaving, and
 * hold the list's lock while they touch BatchList. An exception from either step ends the loop and
 * is reported, unless the thread is being terminated.
 */
#include "comms/handheld/UnitThreadGaugeMobile.h"
#include "comms/UnitLogComms.h"

#include "comms/handheld/UnitThreadMobileDetect.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/text/UnitPerformance.h"
#include "core/files/UnitSafeName.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/mobile/UnitMobileFile.h"
#include "platform/UnitRapi.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace ThreadGaugeMobileImpl {

// Ends the connection however the step ends.
struct TConnection
{
    ~TConnection()
    {
        qCDebug(lcComms) << "Handheld connection closed";
        CeRapiUninit();
    }
};

TCeHandle OpenFile(const QString &path)
{
    // Opened for reading and shared for reading, and only if it exists already. A failure throws,
    // so callers hold a valid handle or none.
    const TCeHandle h = CeCreateFile(path, CeGenericRead, CeFileShareRead, CeOpenExisting, CeFileAttributeNormal);
    if (CeHandleInvalid(h)) {
        qCWarning(lcComms) << "Handheld file not opened:" << path;
        throw Exception(LoadResStringCached(SMobileCommsError));
    }
    return h;
}

struct TFileHandle
{
    TCeHandle H;
    ~TFileHandle() { CeCloseHandle(H); }
};

// A file time (UTC) in local time, through the DOS form's 2-second steps.
TDateTime FileTimeToDateTime(const TCeFileTime &t)
{
    // 100-ns intervals from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t EpochDelta = 116444736000000000LL;
    // Dividing by 10000 turns 100-ns intervals into milliseconds: a value 10,000,000 above
    // EpochDelta gives 1000, one second after the start of 1970.
    const QDateTime utc =
        QDateTime::fromMSecsSinceEpoch((std::int64_t(t.Value) - EpochDelta) / 10000, Qt::UTC);
    const QDateTime dos = DosDateTimeToQDateTime(QDateTimeToDosDateTime(utc.toLocalTime()));
    return dos.isValid() ? QDateTimeToDateTime(dos) : 0;
}

// A batch name from the handheld names a file in the user's folder later:
// only plain names are taken.
bool PlainName(const QString &name)
{
    // The name is also tested with ".tsb" added, so it must still be plain once it has that
    // extension.
    return !name.isEmpty() && IsPlainRelativeName(name, false) && IsPlainRelativeName(name + ".tsb", false) &&
           name != u"." && name != u"..";
}

} // namespace ThreadGaugeMobileImpl

TThreadGaugeMobile::TThreadGaugeMobile(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                       const TCommsTimings &timings)
    : TThreadGaugeComms(AGaugeKey, ACategory, AMode, timings)
{
}

TThreadGaugeMobile::~TThreadGaugeMobile()
{
    // Execute uses this class's members, so the thread must have ended before they are destroyed.
    TerminateAndWait();
}

void TThreadGaugeMobile::Execute()
{
    QString error;
    bool failed = false;
    try {
        DoEvent(OnConnect);
        while (!Terminated()) {
            SwitchMode(GaugeState::LeaveRemote, GaugeState::Poll);
            switch (GetState()) {
            case GaugeState::Poll: SetState(GaugeState::BatchList); break;
            case GaugeState::BatchList: ListBatches(); break;
            case GaugeState::Download: ImportBatches(); break;
            case GaugeState::Live: SleepUnlessTerminated(Timings().MobileThread.LiveMs); break;
            case GaugeState::LeaveRemote:
                DoEvent(OnDisconnect);
                SetState(GaugeState::Live);
                break;
            // Idle, and states this thread does not serve.
            default: SleepUnlessTerminated(Timings().MobileThread.IdleMs); break;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Handheld connection ended:" << e.what();
        error = ExceptionText(e);
        failed = true;
    }
    // Reached after termination as well as after an error, so a download leaves the disconnect
    // event and the Live state behind either way, before the error is reported.
    if (GetCurrentMode() == GaugeMode::Download) {
        DoEvent(OnDisconnect);
        SetState(GaugeState::Live);
    }
    if (failed && !Terminated())
        DoError(error);
}

bool TThreadGaugeMobile::StartConnection()
{
    // Nothing is undone here on failure. The caller must create its TConnection before this call,
    // so that CeRapiUninit also follows a failed or timed-out start.
    TRapiInit init;
    const std::int32_t started = CeRapiInitEx(init);
    if (!CeSucceeded(started)) {
        qCDebug(lcComms) << "Handheld connection not opened, result" << started;
        return false;
    }
    // CeRapiInitEx returns before the connection is made; init.Result holds the outcome only once
    // the event is signalled, hence the second check below.
    if (!init.Event || !init.Event->WaitFor(Timings().MobileThread.DownloadInitWaitMs)) {
        qCDebug(lcComms) << "Handheld connection not opened: no answer in time";
        return false;
    }
    if (!CeSucceeded(init.Result)) {
        qCDebug(lcComms) << "Handheld connection not opened, result" << init.Result;
        return false;
    }
    qCDebug(lcComms) << "Handheld connection open";
    return true;
}

std::int32_t TThreadGaugeMobile::HeaderCount(const QString &path)
{
    using namespace ThreadGaugeMobileImpl;
    TFileHandle file{OpenFile(path)};
    char header[MobileFile::HeaderSize];
    std::uint32_t read = 0;
    // A failed read counts as 0 readings, while a file that cannot be opened throws from OpenFile.
    // Only the bytes really read are passed on.
    if (!CeReadFile(file.H, header, sizeof header, read))
        return 0;
    return MobileFile::HeaderReadingCount(QByteArrayView(header, qsizetype(read)));
}

QByteArray TThreadGaugeMobile::ReadWholeFile(const QString &path)
{
    using namespace ThreadGaugeMobileImpl;
    TFileHandle file{OpenFile(path)};
    QByteArray bytes;
    char buffer[4096];
    std::uint32_t read = 0;
    while (!Terminated() && CeReadFile(file.H, buffer, sizeof buffer - 1, read) && read > 0) {
        bytes.append(buffer, qsizetype(read));
        // Tested after each piece, so at most 4095 bytes beyond the limit are ever held.
        if (bytes.size() > Timings().MobileThread.MaxFileBytes)
            throw Exception(LoadResStringCached(SMobileFileTooLarge));
    }
    return bytes;
}

void TThreadGaugeMobile::FileTimes(const QString &path, TDateTime &creation, TDateTime &lastWrite)
{
    using namespace ThreadGaugeMobileImpl;
    TFileHandle file{OpenFile(path)};
    TCeFileTime c, a, w;
    // Both times stay 0 when the file opens but its times cannot be read.
    creation = lastWrite = 0;
    if (CeGetFileTime(file.H, c, a, w)) {
        creation = FileTimeToDateTime(c);
        lastWrite = FileTimeToDateTime(w);
    }
}

void TThreadGaugeMobile::ListBatches()
{
    using namespace ThreadGaugeMobileImpl;
    {
        // Emptied before connecting, so a failed attempt leaves an empty list and not the previous
        // one.
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    StatusPercent = -1;
    DoStatus(LoadResStringCached(SStatusBatchList));
    {
        // Declared first so that it is destroyed last: the search handle closes and the list is
        // unlocked while the connection still stands.
        TConnection connection;
        if (!StartConnection()) {
            // Asked again on the next pass, after a pause.
            SleepUnlessTerminated(Timings().MobileThread.IdleMs);
            return;
        }
        std::lock_guard<TBatchList> lock(BatchList);
        TCeFindData data;
        const TCeHandle find = CeFindFirstFile(QString::fromLatin1(MobileFolder) + "*.tsm", data);
        if (!CeHandleInvalid(find)) {
            struct TFind
            {
                TCeHandle H;
                ~TFind() { CeFindClose(H); }
            } closer{find};
            do {
                const QString name = ExtractFileNameNoExt(data.FileName);
                // ExtractFileNameNoExt could turn an acceptable name into one that is not, so both
                // forms are tested. The continue below goes to the loop's condition, which fetches
                // the next file.
                if (!PlainName(data.FileName) || !PlainName(name)) {
                    qCWarning(lcComms) << "Handheld file name skipped: not a plain name";
                    continue;
                }
                TBatchItem *b = BatchList.Add();
                b->Name = name;
                // An exception here leaves ListBatches and ends the thread's loop; the files after
                // this one are then not listed.
                b->Readings = HeaderCount(QString::fromLatin1(MobileFolder) + name + ".tsm");
            } while (!Terminated() && CeFindNextFile(find, data));
        }
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.SortByName();
    }
    DoStatus(QString());
    // Set before the event is raised, so that a state chosen in response to it is not overwritten.
    SetState(GaugeState::Idle);
    DoEvent(OnBatchList);
}

void TThreadGaugeMobile::ImportBatches()
{
    using namespace ThreadGaugeMobileImpl;
    TBatchList copy;
    {
        std::lock_guard<TBatchList> lock(BatchList);
        // Keeps the list as it was before the import; it is put back at the end, once the events
        // have been raised.
        copy.Assign(&BatchList);
    }
    StatusPercent = -1;
    DoStatus(LoadResStringCached(SStatusBatchList));
    {
        TConnection connection;
        // The state stays Download, so Execute tries the import again after the pause.
        if (!StartConnection()) {
            SleepUnlessTerminated(Timings().MobileThread.IdleMs);
            return;
        }
        std::uint8_t gaugeUnits = 0;
        WithGauge([&](TGaugeItem &gauge) { gaugeUnits = gauge.GaugeUnits; });
        int counter = 0;
        StatusPercent = 0;
        DoStatus(LoadResStringCached(SStatusBatchHeaders));
        std::lock_guard<TBatchList> lock(BatchList);
        const int tagged = BatchList.TaggedCount();
        // Built beside BatchList and swapped in when complete, so an exception during the import
        // leaves BatchList as it was.
        TBatchList result;
        for (int i = 0; i < BatchList.Count(); ++i) {
            const TBatchItem &source = *BatchList[i];
            if (!source.Tagged) {
                // Untagged entries are carried over in their place, which keeps the order of the
                // list.
                result.Add()->Assign(&source);
                continue;
            }
            // The name becomes part of a path here, so it is checked again; a bad one ends the
            // import instead of being skipped.
            if (!PlainName(source.Name))
                throw Exception(LoadResStringCached(SMobileCommsError));
            const QString base = QString::fromLatin1(MobileFolder) + source.Name;
            TDateTime creation = 0, lastWrite = 0;
            FileTimes(base + ".tsm", creation, lastWrite);
            TBatchList imported;
            imported.ImportMobileStream(ReadWholeFile(base + ".tsm"), source.Name);
            QByteArray picture;
            try {
                picture = ReadWholeFile(base + ".jpg");
            } catch (const Exception &) {
                // No picture beside the batch.
            }
            // One picture file belongs to the whole batch file, so only the first batch in it gets
            // the picture. The bytes are empty when none was read.
            if (imported.Count() > 0)
                imported[0]->Picture->LoadJpegFromBytes(picture);
            for (int k = 0; k < imported.Count(); ++k) {
                TBatchItem &b = *result.Add();
                b.Assign(imported[k]);
                b.Tagged = true;
                b.CreationDate = creation;
                b.UpdateDate = lastWrite;
                // For these two types the units come from the gauge's own settings, replacing what
                // the import set.
                if (b.BatchType == 3 || b.BatchType == 4)
                    b.BatchUnits = gaugeUnits;
                b.MeasureType = 0;
                b.SetNominal(0);
                b.SetNominalApplied(false);
                b.GaugeTypeID = QString::fromLatin1(GaugeTypeIdMobile);
            }
            ++counter;
            // With 3 tagged batches the steps are 33, 67 and 100.
            StatusPercent = tagged > 0 ? int(std::lround(100.0 * counter / tagged)) : 0;
            DoStatus(LoadResStringCached(SStatusBatchHeaders));
        }
        // The swap happens under the lock, which is released before the events below are raised.
        BatchList.SwapItems(result);
    }
    DoStatus(QString());
    DoEvent(OnBatchHeaders);
    SetState(GaugeState::Idle);
    DoEvent(OnBatchReadings);
    std::lock_guard<TBatchList> lock(BatchList);
    BatchList.Assign(&copy);
}

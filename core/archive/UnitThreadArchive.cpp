#include "core/archive/UnitThreadArchive.h"
#include "core/UnitLogCore.h"

#include "core/UnitBatchTypes.h"
#include "core/archive/UnitZippit.h"

#include <QFileInfo>
#include <cmath>

int ZipProgressPercent(int index, int total)
{
    if (total <= 0)
        return -1;
    return int(std::nearbyint(double(index) / double(total) * 100.0));
}

QString ZipEntryFileName(const QString &name)
{
    QString s = name;
    while (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    const qsizetype at = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    return s.mid(at + 1);
}

TThreadArchive::TThreadArchive(const QString &zipFileName, const TFileList &fileList, const QString &baseFolder)
    : ZipFileName(zipFileName), BaseFolder(baseFolder)
{
    FFileList.Assign(fileList);
    SetFreeOnTerminate(true);
}

TThreadArchive::~TThreadArchive()
{
    TerminateAndWait();
}

QString TThreadArchive::StatusText() const
{
    std::lock_guard lock(FMutex);
    return FStatusText;
}

QString TThreadArchive::ErrorText() const
{
    std::lock_guard lock(FMutex);
    return FErrorText;
}

void TThreadArchive::ShowStatus(const QString &text)
{
    {
        std::lock_guard lock(FMutex);
        FStatusText = text;
    }
    if (OnStatus)
        Synchronize([this] { OnStatus(); });
}

void TThreadArchive::Progress(TZipFile *, int index, bool &goOn, const QString &name, int total)
{
    const int percent = ZipProgressPercent(index, total);
    if (percent < 0 || percent == LastPercent)
        return;
    LastPercent = percent;
    goOn = !Terminated();
    if (goOn)
        ShowStatus(BatchText(SArchivingFile, {ZipEntryFileName(name)}));
}

void TThreadArchive::Execute()
{
    try {
        TZippit zip;
        zip.BaseFolder = BaseFolder;
        zip.ExcludedName = QString::fromLatin1(FolderCacheName);
        zip.OnProgress = [this](TZipFile *sender, int index, bool &goOn, const QString &name, int total) {
            Progress(sender, index, goOn, name, total);
        };
        ShowStatus(LoadResString(SPleaseWait));
        for (int i = 0; i < FFileList.Count(); ++i) {
            const TFileItem *item = FFileList.GetItem(i);
            QString path = item->FileName;
            if (item->FileType == FileTypes::Folder || QFileInfo(path).isDir()) {
                if (!path.endsWith(QLatin1Char('/')))
                    path += QLatin1Char('/');
                zip.AddByMask(path + QStringLiteral("*.*"), true);
            } else {
                zip.AddFile(path, 0);
            }
        }
        const bool saved = !Terminated() && zip.SaveToFile(ZipFileName);
        FResult = saved ? TZipThreadResult::Completed : TZipThreadResult::Stopped;
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Archive thread failed:" << e.what();
        {
            std::lock_guard lock(FMutex);
            FErrorText = QString::fromUtf8(e.what());
        }
        FResult = TZipThreadResult::Failed;
    }
}

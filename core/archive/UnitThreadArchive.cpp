/*
 * Packs a list of files and folders into a ZIP file on a worker thread. Execute adds the items in
 * list order and then saves, while TThreadZip::Run handles progress, errors and the result.
 */
#include "core/archive/UnitThreadArchive.h"

#include "core/batch/UnitBatchTypes.h"
#include "core/archive/UnitZippit.h"

#include <QFileInfo>

TThreadArchive::TThreadArchive(const QString &zipFileName, const TFileList &fileList, const QString &baseFolder)
    : TThreadZip(zipFileName), BaseFolder(baseFolder)
{
    FFileList.Assign(fileList);
}

TThreadArchive::~TThreadArchive()
{
    // Execute reads FFileList and BaseFolder, so it must have ended before these members are
    // destroyed.
    TerminateAndWait();
}

void TThreadArchive::Execute()
{
    Run(SArchivingFile, [this](TZippit &zip) {
        zip.BaseFolder = BaseFolder;
        zip.ExcludedName = QString::fromLatin1(FolderCacheName);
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
        // False makes Run record Stopped rather than Failed.
        return !Terminated() && zip.SaveToFile(ZipFileName);
    });
}

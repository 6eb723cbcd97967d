/*
 * Exports the selected batch files to one Excel or CSV file in the background. ExportBatches runs
 * on the main thread: it asks for the name, gathers files and settings into a shared TExportState
 * and starts a TCommandRun. The run's thread calls WriteExport, which loads the files, combines
 * them and writes a temporary file beside the target, then renames it into place. Back on the main
 * thread, the run's OnFinished turns the state into a TExportResult, shows an error, may open the
 * file and calls `done`.
 */
#include "app/commands/UnitExportBatches.h"

#include "app/commands/UnitCommandTexts.h"
#include "app/commands/UnitFileFilter.h"
#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitShellExecute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ExportBatchesImpl {

// Shared between the work and the end handler, so it lives as long as either needs it. The main
// thread fills it before the start and reads Written only after the thread has been waited for, so
// it needs no lock.
struct TExportState
{
    TExportKind Kind = TExportKind::Excel;
    QStringList Files;
    QString DataFolder;
    QString FileName;
    bool OneSheet = false;
    bool Written = false;
};

// A name beside the target that no one else uses.
QString SideName(const QString &fileName)
{
    // Lies in the target's own folder so that the later rename stays within one file system.
    // "/out/a.xls" gives "/out/.a.xls.", twelve hex digits and ".part"; the leading dot hides it
    // on Unix.
    const QFileInfo info(fileName);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
           QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
}

} // namespace ExportBatchesImpl

using namespace ExportBatchesImpl;

// Returns false only when `stop` asked for it; a failed rename raises an exception instead. Both
// `stop` and `progress` may be empty.
bool WriteExport(TExportKind kind, const QStringList &batchFiles, const QString &dataFolder, const QString &fileName,
                 bool oneSheet, const std::function<bool()> &stop,
                 const std::function<void(const QString &text, int percent)> &progress)
{
    TFileList list;
    const int total = int(batchFiles.size());
    for (int i = 0; i < total; ++i) {
        if (stop && stop())
            return false;
        // Loading takes up the first 90 percent: three files report 0, 30 and 60, and the writing
        // step then reports 90.
        if (progress)
            progress(FormatText(LoadResString(SExportLoading), {QFileInfo(batchFiles[i]).fileName()}),
                     i * 90 / std::max(1, total));
        // Asked again because the work waits while progress is shown, and Cancel may have been
        // pressed in that time.
        if (stop && stop())
            return false;
        TFileItem *item = list.Add();
        item->FileName = batchFiles[i];
        item->FileType = FileTypeOf(false, batchFiles[i]);
        // A file that fails to load gives what the load left in it.
        if (!item->Load())
            qCWarning(lcApp) << "Exported as far as it loaded:" << batchFiles[i];
    }
    TBatchFile combined;
    combined.CombineFrom(list);
    if (stop && stop())
        return false;
    if (progress)
        progress(FormatText(LoadResString(SExportWriting), {QFileInfo(fileName).fileName()}), 90);
    const QString side = SideName(fileName);
    // Deletes the temporary file on every way out, by return or by exception, as long as Path is
    // set.
    struct TRemoveSide
    {
        QString Path;
        ~TRemoveSide()
        {
            if (!Path.isEmpty())
                QFile::remove(Path);
        }
    } removeSide{side};
    // Taken from the target, because the temporary name ends in ".part". For an Excel export
    // everything except "xls" is written as XML.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (kind == TExportKind::Csv)
        combined.Batches->ExportToCsv(dataFolder, side);
    else if (ext == QLatin1String("xls"))
        combined.Batches->ExportToExcel(dataFolder, side, oneSheet);
    else
        combined.Batches->ExportToExcelXml(dataFolder, side, oneSheet);
    // The last point at which a stop leaves an existing target untouched.
    if (stop && stop())
        return false;
    // On POSIX systems rename replaces an existing file in one step, so readers see the old export
    // or the complete new one.
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(fileName).constData()) != 0)
        throw Exception(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    // The temporary name no longer exists, so the guard has nothing left to remove.
    removeSide.Path.clear();
    return true;
}

TExportStart ExportBatches(TExportKind kind, const TCommandContext &context, const TFileList &selection,
                           const QString &dataFolder, std::function<void(const TExportResult &)> done)
{
    const bool excel = kind == TExportKind::Excel;
    const QString key = excel ? QStringLiteral("LastExcelExport") : QStringLiteral("LastCSVExport");
    const QString defaultExt = excel ? QStringLiteral("xls") : QStringLiteral("csv");
    // 1-2. The dialog, at the remembered name when its folder still exists.
    const QString remembered = Settings().GetSetting(key)->GetAsString();
    const QString start =
        !remembered.isEmpty() && QFileInfo(QFileInfo(remembered).absolutePath()).isDir() ? remembered : QString();
    QString fileName = Prompts().SaveFileName(
        context.Window, LoadResString(excel ? SExportExcelTitle : SExportCsvTitle), start,
        QtFileFilter(LoadResString(excel ? SExportExcelFilter : SExportCsvFilter)), defaultExt);
    if (fileName.isEmpty())
        return TExportStart::DialogCancelled;
    fileName = WithDefaultExtension(fileName, defaultExt);
    // 3-4. Remembered, and the replace question.
    Settings().GetSetting(key)->SetAsString(fileName);
    // The name has been stored by now, so it is offered again next time even after a No.
    if (QFileInfo::exists(fileName) &&
        Prompts().Message(context.Window, LoadResString(SReplaceExistingFile), QString(),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) != QMessageBox::Yes)
        return TExportStart::NotReplaced;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // An Excel export to "report.csv" ends here without a run. A CSV export accepts any extension.
    if (excel && ext != QLatin1String("xls") && ext != QLatin1String("xml"))
        return TExportStart::NothingToWrite;

    // 5. The batch files of the selection, in its order.
    auto state = std::make_shared<TExportState>();
    state->Kind = kind;
    state->DataFolder = dataFolder;
    state->FileName = fileName;
    // The setting has the opposite sense: with ExportAsWorkBook on, OneSheet is false.
    state->OneSheet = !Settings().GetSetting(QStringLiteral("ExportAsWorkBook"))->GetAsBoolean();
    for (int i = 0; i < selection.Count(); ++i) {
        const QString &path = selection.GetItem(i)->FileName;
        const std::uint8_t type = FileTypeOf(QFileInfo(path).isDir(), path);
        // Folders and files of other types in the selection are passed over without a message.
        if (type == FileTypes::SingleBatch || type == FileTypes::MultiBatch || type == FileTypes::ClimateBatch)
            state->Files << path;
    }
    const bool autoOpen =
        Settings().GetSetting(excel ? QStringLiteral("AutoOpenExcel") : QStringLiteral("AutoOpenCSV"))->GetAsBoolean();

    // The window is the parent, so closing it for good also destroys the run, whose destructor
    // stops the thread and waits.
    auto *run = new TCommandRun(context, context.Window);
    QWidget *window = context.Window;
    run->OnFinished = [state, window, autoOpen, excel, done = std::move(done)](const TCommandRun &r) {
        TExportResult result;
        result.FileName = state->FileName;
        result.Written = state->Written && r.ErrorText().isEmpty();
        // A Cancel that came too late, after the file was in place, is reported as written and not
        // as cancelled.
        result.Cancelled = r.Cancelled() && !result.Written;
        result.ErrorText = r.ErrorText();
        if (!result.ErrorText.isEmpty())
            Prompts().Message(window, result.ErrorText, QString(), QMessageBox::Ok, TPromptKind::Error);
        // 7. Opened when the setting says so.
        if (result.Written && autoOpen) {
            // Failing to open the file is only logged; the export still counts as written.
            const bool opened = excel ? OpenInExcel(result.FileName) : ShellOpenDocument(result.FileName);
            if (!opened)
                qCInfo(lcApp) << "No program opened" << result.FileName;
        }
        if (done)
            done(result);
    };
    // The work captures nothing but the shared state, so it does not depend on the caller's
    // selection, which may change meanwhile.
    run->Start(
        [state](TThreadCommand &thread) {
            state->Written = WriteExport(
                state->Kind, state->Files, state->DataFolder, state->FileName, state->OneSheet,
                [&thread] { return thread.Terminated(); },
                [&thread](const QString &text, int percent) { thread.Progress(text, percent); });
        },
        LoadResString(SPleaseWait));
    return TExportStart::Started;
}

/*
 * Turns handheld files into batch files, one source file at a time, and gathers a result for the
 * caller. ImportMobileBatches asks for the files and hands them to ImportMobileFiles, which copies
 * settings and tags into a shared TImportState and starts a TCommandRun. Its thread calls
 * ImportMobileFile for each file and sorts the outcome into the written or the left-out list. When
 * the run ends, OnFinished completes the same state, shows what was left out and passes the result
 * on.
 */
#include "app/commands/UnitImportMobile.h"

#include "app/commands/UnitCommandTexts.h"
#include "app/commands/UnitFileFilter.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitSafeName.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/settings/UnitSettings.h"
#include "core/text/UnitUtilsNames.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitFormat.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace ImportMobileImpl {

// The picture beside a handheld file: same base name, extension ".jpg" in
// any case (the handheld's card may come from a case-blind file system).
QString PictureBeside(const QString &file)
{
    const QFileInfo info(file);
    // Only the last extension is replaced, so "a.b.txt" looks for "a.b.jpg"; both sides are
    // lowered before they are compared.
    const QString wanted = (info.completeBaseName() + QStringLiteral(".jpg")).toLower();
    const QDir folder = info.dir();
    // Hidden files count as well, symbolic links are passed over, and the first match in the
    // listing wins.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden))
        if (entry.fileName().toLower() == wanted && !entry.isSymLink())
            return entry.filePath();
    return {};
}

// The state an import run shares with the main thread.
struct TImportState
{
    // The inputs are filled before the thread starts and only read by it. Result is written by the
    // thread and then, after its end, by OnFinished, which is why no lock guards it.
    QStringList Files;
    QString Folder;
    std::uint8_t TemperatureUnits = 5;
    TBatchTagList Tags;
    TImportMobileResult Result;
};

} // namespace ImportMobileImpl

using namespace ImportMobileImpl;

// Works in stages: read into a list, add the picture, set the fields, settle the name, save. Each
// early return sets `problem` first; on success it is left untouched, so callers should test the
// returned path.
QString ImportMobileFile(const QString &file, const QString &folder, const TImportMobileOptions &options,
                         QString &problem)
{
    const QString shown = QFileInfo(file).fileName();
    const QString ext = QFileInfo(file).suffix().toLower();
    // The extension alone picks the reader below; it was lowered above, so "READINGS.TXT" is
    // accepted too.
    if (ext != QLatin1String("txt") && ext != QLatin1String("tsm")) {
        problem = FormatText(LoadResString(SImportNotHandheld), {shown});
        return {};
    }
    TVostGraphic picture;
    TFileItem item;
    // The list belongs to `item`, so whatever the readers add here is already part of what Save
    // writes.
    TBatchList &batches = *item.Batches();
    try {
        if (ext == QLatin1String("txt"))
            batches.ImportMobileTextFile(file);
        else
            batches.ImportMobileFile(file);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Handheld file not imported:" << file << e.what();
        problem = FormatText(LoadResString(SImportUnreadable), {shown, QString::fromUtf8(e.what())});
        return {};
    }
    // The steps below count on a first batch.
    if (batches.Count() == 0) {
        problem = FormatText(LoadResString(SImportNoBatch), {shown});
        return {};
    }
    // A picture is optional: when loading it fails, the failure is only logged, the picture is
    // cleared so nothing half-loaded is carried over, and the import goes on.
    if (const QString jpg = PictureBeside(file); !jpg.isEmpty()) {
        try {
            picture.LoadFromFile(jpg);
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "Picture of a handheld file not loaded:" << jpg << e.what();
            picture.Clear();
        }
    }
    // Runs with or without a picture file, so the first batch's picture is replaced either way.
    // Later batches of a climate reading are not given one.
    batches.GetItem(0)->Picture->LoadFromText(picture.SaveToText());

    // Read once, so that all batches of one file carry exactly the same time.
    const TDateTime now = Now();
    for (int i = 0; i < batches.Count(); ++i) {
        TBatchItem &batch = *batches.GetItem(i);
        // Only temperature batches take the user's unit; other types keep the units the reader
        // gave them.
        if (batch.BatchType == btClimaticTemperature)
            batch.BatchUnits = options.TemperatureUnits;
        batch.CreationDate = now;
        batch.UpdateDate = now;
        batch.MeasureType = 0;
        batch.SetNominal(0);
        batch.SetNominalApplied(false);
        batch.GaugeTypeID = QString::fromLatin1(GaugeTypeIdMobile);
        // Cleared even when no tags are given, so tags from the handheld file never stay on.
        batch.Tags.Clear();
        if (options.Tags)
            batch.Tags.Assign(options.Tags);
    }

    // The batch's name comes from the handheld: a plain file name only.
    QString base = MakeValidFileName(batches.GetItem(0)->Name);
    // A batch name with no usable characters falls back to the handheld file's own name.
    if (base.isEmpty())
        base = MakeValidFileName(QFileInfo(file).completeBaseName());
    // This flag picks the extension here and the way `item` is filled below; the two must agree.
    const bool single = batches.Count() == 1;
    QString target;
    try {
        target = MakeUniqueName(folder, base, single ? QStringLiteral(".tsb") : QStringLiteral(".tse"));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "No name for a handheld file:" << file << e.what();
        problem = FormatText(LoadResString(SImportUnreadable), {shown, QString::fromUtf8(e.what())});
        return {};
    }
    // Checked again once joined: the file goes into the folder and nowhere else.
    if (const QString joined = JoinInsideFolder(folder, QFileInfo(target).fileName(), false); !joined.isEmpty()) {
        target = joined;
    } else {
        problem = FormatText(LoadResString(SImportNotSaved), {shown, QFileInfo(target).fileName()});
        return {};
    }
    item.FileName = target;
    // Taken from the target's name, so it has to wait until that name is final.
    item.FileType = FileTypeOf(false, target);
    // A single batch is saved through item.Batch instead of the list. It gets its own copy,
    // because item.Batch owns its object while the first batch stays with the list.
    if (single) {
        std::unique_ptr<TBatchItem> batch = std::make_unique<TBatchItem>();
        batch->Assign(batches.GetItem(0));
        item.Batch = std::move(batch);
    }
    // The contents were built in memory, so the item is marked as loaded before it is saved.
    item.LoadState = LoadStates::Loaded;
    if (!item.Save()) {
        problem = FormatText(LoadResString(SImportNotSaved), {shown, QFileInfo(target).fileName()});
        return {};
    }
    return target;
}

void ImportMobileFiles(const TCommandContext &context, const QStringList &files, const QString &folder,
                       std::function<void(const TImportMobileResult &)> done)
{
    // Both lambdas below hold this pointer, so the state outlives this function and lasts until
    // the later of them is gone.
    auto state = std::make_shared<TImportState>();
    state->Files = files;
    state->Folder = folder.endsWith(u'/') ? folder : folder + u'/';
    // Settings and tag lists belong to the main thread: the thread takes copies.
    state->TemperatureUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnitsTemp"))->GetAsInteger());
    state->Tags.Assign(&BatchTagList());

    auto *run = new TCommandRun(context, context.Window);
    QWidget *window = context.Window;
    // Also runs after Cancel: files written before it stay on disk and in Result.Written, so
    // `done` must look at the lists as well as at Cancelled.
    run->OnFinished = [state, window, done = std::move(done)](const TCommandRun &r) {
        state->Result.Cancelled = r.Cancelled();
        // An error raised out of the work ends the loop, so its text joins the left-out lines, and
        // files after that point appear in neither list.
        if (!r.ErrorText().isEmpty())
            state->Result.NotImported << r.ErrorText();
        if (!state->Result.NotImported.isEmpty())
            Prompts().Message(window,
                              LoadResString(SImportNotImported) + QStringLiteral("\r\n") +
                                  state->Result.NotImported.join(QStringLiteral("\r\n")),
                              QString(), QMessageBox::Ok, TPromptKind::Warning);
        if (done)
            done(state->Result);
    };
    const QString first = files.isEmpty() ? QString() : QFileInfo(files.front()).fileName();
    run->Start(
        [state](TThreadCommand &thread) {
            TImportMobileOptions options;
            options.TemperatureUnits = state->TemperatureUnits;
            options.Tags = &state->Tags;
            const int total = int(state->Files.size());
            for (int i = 0; i < total; ++i) {
                if (thread.Terminated())
                    return;
                const QString &file = state->Files[i];
                // The percentage counts files already finished: four files show 0, 25, 50 and 75,
                // never 100.
                thread.Progress(FormatText(LoadResString(SImportingFile), {QFileInfo(file).fileName()}),
                                i * 100 / std::max(1, total));
                // Asked again because Progress waits for the main thread, where Cancel may have
                // been pressed in the meantime.
                if (thread.Terminated())
                    return;
                QString problem;
                const QString written = ImportMobileFile(file, state->Folder, options, problem);
                // The lists are read on the main thread only after the end.
                if (!written.isEmpty())
                    state->Result.Written << written;
                else
                    state->Result.NotImported << problem;
            }
        },
        FormatText(LoadResString(SImportingFile), {first}));
}

bool ImportMobileBatches(const TCommandContext &context, const QString &folder,
                         std::function<void(const TImportMobileResult &)> done)
{
    const QStringList files = Prompts().OpenFileNames(context.Window, LoadResString(SImportMobileTitle), QString(),
                                                      QtFileFilter(LoadResString(SImportMobileFilter)));
    if (files.isEmpty())
        return false;
    ImportMobileFiles(context, files, folder, std::move(done));
    return true;
}

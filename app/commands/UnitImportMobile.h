#pragma once
// "Import Mobile Batch": batch files the handheld's data-collection program
// wrote (text ".txt" or binary ".tsm", each with an optional picture of the
// same name and the extension ".jpg") become batch files of a Data folder:
// one batch gives a ".tsb" file, several (a climate reading) one ".tse".
// The files are read and written on a thread while the please-wait window
// shows which file is being imported; Cancel stops before the next file.
// A file that yields no batch (unreadable, another kind of file, no batch
// in it) is left out: nothing is written for it, and the user is told
// which files were left out and why.
//
//   ImportMobileBatches(context, folder, [](const TImportMobileResult &r) { ... r.Written ... });
#include "app/commands/UnitCommandRun.h"
#include "core/batch/UnitBatchTags.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the import does to every batch, taken on the main thread.
struct TImportMobileOptions
{
    std::uint8_t TemperatureUnits = 5; // "BatchUnitsTemp"
    const TBatchTagList *Tags = nullptr; // the default batch tags, copied into each batch
};

struct TImportMobileResult
{
    QStringList Written;     // the batch files made, in the order of the chosen files
    QStringList NotImported; // one line per file left out, saying why
    bool Cancelled = false;
};

// One handheld file into `folder` (trailing '/'): the path of the batch
// file written, or the empty text with `problem` saying why nothing was.
QString ImportMobileFile(const QString &file, const QString &folder, const TImportMobileOptions &options,
                         QString &problem);

// The whole action: the open dialog, then the import of the chosen files on
// a thread. False (and `done` never called) when the dialog was cancelled.
// `done` runs on the main thread at the end, after the please-wait window
// has closed and the message of the files left out has been shown.
bool ImportMobileBatches(const TCommandContext &context, const QString &folder,
                         std::function<void(const TImportMobileResult &)> done);
// The same for files already chosen (also what the action runs).
void ImportMobileFiles(const TCommandContext &context, const QStringList &files, const QString &folder,
                       std::function<void(const TImportMobileResult &)> done);

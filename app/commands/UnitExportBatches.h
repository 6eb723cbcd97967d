#pragma once
// "Export to Excel" and "Export to CSV": the batches of the batch files
// selected in the file pane, in selection order, go into one spreadsheet
// file: a workbook (".xls"), an XML spreadsheet (".xml") or comma text. The
// save dialog starts at the remembered name ("LastExcelExport",
// "LastCSVExport"), asks before replacing a file, and the files are loaded
// and written on a thread with the please-wait window and Cancel. The file
// is written beside and renamed over the target at the end, so a cancelled
// or failed export leaves what was there before. The result is opened when
// "AutoOpenExcel" / "AutoOpenCSV" say so.
//
//   ExportToExcel(context, selectedEntries, dataFolder, [](const TExportResult &r) { ... });
#include "app/commands/UnitCommandRun.h"

#include <QString>

#include <functional>

class TFileList;

enum class TExportKind { Excel, Csv };

struct TExportResult
{
    QString FileName;      // the chosen file
    bool Written = false;  // the file now holds the export
    bool Cancelled = false;
    QString ErrorText;     // what stopped it (also shown to the user)
};

// How far the action went before its thread.
enum class TExportStart {
    DialogCancelled, // nothing happened
    NotReplaced,     // the user kept the existing file
    NothingToWrite,  // an Excel name that is neither ".xls" nor ".xml": the name is remembered, nothing written
    Started,         // `done` runs at the end
};

// The whole action for the entries of `selection` (copies of the file
// pane's selected entries, in selection order; entries that are no batch
// files are passed over). `dataFolder` is the base the batches' folders are
// written against.
TExportStart ExportBatches(TExportKind kind, const TCommandContext &context, const TFileList &selection,
                           const QString &dataFolder, std::function<void(const TExportResult &)> done);

// The work of the thread, for a chosen name: loads the batch files (paths
// in order), writes the export beside `fileName` and renames it over.
// `stop` is asked between files and before the rename; false when it
// stopped. Raises what loading or writing raises (the target untouched).
bool WriteExport(TExportKind kind, const QStringList &batchFiles, const QString &dataFolder,
                 const QString &fileName, bool oneSheet, const std::function<bool()> &stop,
                 const std::function<void(const QString &text, int percent)> &progress);

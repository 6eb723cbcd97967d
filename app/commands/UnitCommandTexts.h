/*
 * Holds the wording of the import, export, archive and restore commands as constant records. The
 * numbers are grouped by tens, with shared, import, export and archive texts starting at 45400,
 * 45410, 45420 and 45430, which leaves gaps for additions within a group. FormatText fills the %s
 * marks in the order of its arguments, so a changed text must keep their number and their order.
 */
#pragma once
// Texts of the command units: handheld import, exports, archive and restore.
#include "platform/UnitResString.h"

// Asked by both the archive and the export commands before an existing target is touched.
inline constexpr TResStringRec SReplaceExistingFile{45400, "SReplaceExistingFile",
                                                    "Would you like to replace the existing file?"};

// Handheld import.
inline constexpr TResStringRec SImportMobileTitle{45410, "SImportMobileTitle", "Select file(s) to Import"};
// Labels and patterns alternate, separated by "|", and several patterns of one label are separated
// by ";". The file commands turn such a text into Qt's form with QtFileFilter before showing a
// dialog.
inline constexpr TResStringRec SImportMobileFilter{45411, "SImportMobileFilter",
                                                   "Mobile Files (*.txt; *.tsm)|*.txt; *.tsm|All Files (*.*)|*.*"};
inline constexpr TResStringRec SImportingFile{45412, "SImportingFile", "Importing '%s'"};
inline constexpr TResStringRec SImportNotImported{45413, "SImportNotImported", "These files were not imported:"};
inline constexpr TResStringRec SImportNotHandheld{45414, "SImportNotHandheld", "%s: not a handheld batch file"};
inline constexpr TResStringRec SImportUnreadable{45415, "SImportUnreadable", "%s: %s"};
inline constexpr TResStringRec SImportNoBatch{45416, "SImportNoBatch", "%s: holds no batch"};
inline constexpr TResStringRec SImportNotSaved{45417, "SImportNotSaved", "%s: \"%s\" could not be written"};

// Exports.
inline constexpr TResStringRec SExportExcelTitle{45420, "SExportExcelTitle", "Export to Excel"};
// The filter picked in the dialog does not decide the format; the extension of the final name
// does, and an Excel export goes ahead only for xls and xml.
inline constexpr TResStringRec SExportExcelFilter{
    45421, "SExportExcelFilter", "Excel XLS Files (*.xls)|*.xls|Excel XML Files (*.xml)|*.xml|All Files (*.*)|*.*"};
inline constexpr TResStringRec SExportCsvTitle{45422, "SExportCsvTitle", "Export to CSV"};
inline constexpr TResStringRec SExportCsvFilter{45423, "SExportCsvFilter", "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*"};
// Receives the bare file name without its folder, as SExportWriting does.
inline constexpr TResStringRec SExportLoading{45424, "SExportLoading", "Loading '%s'"};
inline constexpr TResStringRec SExportWriting{45425, "SExportWriting", "Writing '%s'"};
inline constexpr TResStringRec SExportNotOpened{45426, "SExportNotOpened",
                                                "\"%s\" was written, but no program could be started to open it."};

// Archive and restore.
inline constexpr TResStringRec SArchiveTitle{45430, "SArchiveTitle", "Archive to Zip"};
inline constexpr TResStringRec SRestoreTitle{45431, "SRestoreTitle", "Restore from Zip"};
inline constexpr TResStringRec SZipFilter{45432, "SZipFilter", "Zip Files (*.zip)|*.zip|All Files (*.*)|*.*"};
inline constexpr TResStringRec SRestoreReplaceQuestion{
    45433, "SRestoreReplaceQuestion", "Would you like to replace the file named '%s' with the file in the archive?"};
// First the ZIP file's name, then the error text, which stands on a line of its own.
inline constexpr TResStringRec SArchiveFailed{45434, "SArchiveFailed", "The archive \"%s\" was not made.\r\n%s"};
inline constexpr TResStringRec SRestoreFailed{45435, "SRestoreFailed",
                                              "The archive \"%s\" was not restored completely.\r\n%s"};
// The mark takes the destination folder. The skipped entries are appended below, one per line, so
// the text ends in a colon.
inline constexpr TResStringRec SRestoreLeftOut{
    45436, "SRestoreLeftOut",
    "These entries of the archive were left out, because they would be written outside \"%s\":"};
// Has no mark and is shown without formatting; the list of links follows it.
inline constexpr TResStringRec SArchiveLeftOut{45437, "SArchiveLeftOut",
                                               "These links to files were left out of the archive:"};

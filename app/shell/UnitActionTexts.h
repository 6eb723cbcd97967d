/*
 * Defines constant text records, each holding a number, a string equal to the constant's own name,
 * and the English text. Being inline constexpr, they can be included in many source files and
 * still be one object each. The numbers rise through the file without repeats and leave gaps
 * between groups, so a new text can join its group without renumbering others. Some texts carry a
 * placeholder such as %s or %d, which the code that shows them has to fill with a value of the
 * matching type.
 */
#pragma once
// Texts of the main window's actions, menus, toolbar and file commands.
#include "platform/UnitResString.h"

// Captions and hints of the actions (the gauge actions' are in
// app/gauges/UnitGaugeTexts.h).
inline constexpr TResStringRec SActionHelpFile{44000, "SActionHelpFile", "Tessaly Help"};
inline constexpr TResStringRec SActionImportMobile{44001, "SActionImportMobile", "Import Mobile Batch"};
inline constexpr TResStringRec SActionChangeStorageDirectory{44002, "SActionChangeStorageDirectory",
                                                             "Change Storage Directory"};
inline constexpr TResStringRec SActionExit{44003, "SActionExit", "Exit"};
inline constexpr TResStringRec SActionNewFolder{44004, "SActionNewFolder", "New Folder"};
// The shorter form of the caption above, which reads properly beneath a heading that already says
// "New". The rule table lists ActionNewFolder and ActionNewFolderMenu in one row, so the two are
// enabled together.
inline constexpr TResStringRec SActionNewFolderMenu{44005, "SActionNewFolderMenu", "Folder"};
// Names neither file nor folder, because ActionDeleteFolderFile is enabled for both: a folder in
// the tree or entries in the list. Rename below is neutral for the same reason.
inline constexpr TResStringRec SActionDelete{44006, "SActionDelete", "Delete"};
inline constexpr TResStringRec SActionRename{44007, "SActionRename", "Rename"};
inline constexpr TResStringRec SActionSelectAll{44008, "SActionSelectAll", "Select All"};
inline constexpr TResStringRec SActionColumnBatch{44009, "SActionColumnBatch", "Column Batch"};
inline constexpr TResStringRec SActionLinearBatch{44010, "SActionLinearBatch", "Linear Batch"};
// The numbering jumps here from 44010 to 44015.
inline constexpr TResStringRec SActionSave{44015, "SActionSave", "Save"};
inline constexpr TResStringRec SActionExport{44016, "SActionExport", "Export"};
inline constexpr TResStringRec SActionExcel{44017, "SActionExcel", "Excel"};
inline constexpr TResStringRec SActionCsv{44018, "SActionCsv", "CSV"};
inline constexpr TResStringRec SActionImport{44019, "SActionImport", "Import"};
inline constexpr TResStringRec SActionFullClimaticBatch{44020, "SActionFullClimaticBatch", "Full Climatic Batch"};
// The hint's number is the caption's plus one, here 44020 and 44021. The new-batch texts below
// keep the same pairing, with captions on even numbers and hints on odd ones.
inline constexpr TResStringRec SHintFullClimaticBatch{44021, "SHintFullClimaticBatch",
                                                      "New Multi-Column Climatic Batch"};
inline constexpr TResStringRec SActionArchiveToZip{44022, "SActionArchiveToZip", "Archive to Zip"};
inline constexpr TResStringRec SActionRestoreFromZip{44023, "SActionRestoreFromZip", "Restore from Zip"};
// The plain caption; the form that shows a count, "Average (%d)", is a separate record in
// app/shell/UnitAppTexts.h, so a change of wording has to be made in both.
inline constexpr TResStringRec SActionAverage{44025, "SActionAverage", "Average"};
inline constexpr TResStringRec SActionClear{44026, "SActionClear", "Clear"};
// SMenuNew holds the same word under 44067. The two are independent, so changing one leaves the
// other as it is.
inline constexpr TResStringRec SActionNew{44027, "SActionNew", "New"};

// The new-batch actions: captions and hints.
inline constexpr TResStringRec SActionNewMiscellaneousBatch{44030, "SActionNewMiscellaneousBatch",
                                                            "Miscellaneous Batch"};
inline constexpr TResStringRec SHintNewMiscellaneousBatch{44031, "SHintNewMiscellaneousBatch",
                                                          "New Miscellaneous Batch"};
inline constexpr TResStringRec SActionNewCoatingBatch{44032, "SActionNewCoatingBatch", "Coating Batch"};
inline constexpr TResStringRec SHintNewCoatingBatch{44033, "SHintNewCoatingBatch", "New Coating Batch"};
inline constexpr TResStringRec SActionNewProfileBatch{44034, "SActionNewProfileBatch", "Profile Batch"};
inline constexpr TResStringRec SHintNewProfileBatch{44035, "SHintNewProfileBatch", "New Profile Batch"};
inline constexpr TResStringRec SActionNewThicknessBatch{44036, "SActionNewThicknessBatch", "Thickness Batch"};
inline constexpr TResStringRec SHintNewThicknessBatch{44037, "SHintNewThicknessBatch", "New Thickness Batch"};
inline constexpr TResStringRec SActionNewAppereanceBatch{44038, "SActionNewAppereanceBatch", "Apperance Batch"};
inline constexpr TResStringRec SHintNewAppereanceBatch{44039, "SHintNewAppereanceBatch", "New Appearance Batch"};
inline constexpr TResStringRec SActionNewSurfaceCleanlinessBatch{44040, "SActionNewSurfaceCleanlinessBatch",
                                                                 "Surface Cleanliness Batch"};
inline constexpr TResStringRec SHintNewSurfaceCleanlinessBatch{44041, "SHintNewSurfaceCleanlinessBatch",
                                                               "New Surface Cleanliness Batch"};
inline constexpr TResStringRec SActionNewClimaticBatch{44042, "SActionNewClimaticBatch", "Climatic Batch"};
inline constexpr TResStringRec SHintNewClimaticBatch{44043, "SHintNewClimaticBatch", "New Climatic Batch"};
inline constexpr TResStringRec SActionNewAdhesionBatch{44044, "SActionNewAdhesionBatch", "Adhesion Batch"};
inline constexpr TResStringRec SHintNewAdhesionBatch{44045, "SHintNewAdhesionBatch", "New Adhesion Batch"};
inline constexpr TResStringRec SActionNewDuctDepositBatch{44046, "SActionNewDuctDepositBatch", "Duct Deposit Batch"};
inline constexpr TResStringRec SHintNewDuctDepositBatch{44047, "SHintNewDuctDepositBatch", "Duct Deposit Batch"};
inline constexpr TResStringRec SActionNewCoatingQCBatch{44048, "SActionNewCoatingQCBatch", "Coating QC Batch"};
inline constexpr TResStringRec SHintNewCoatingQCBatch{44049, "SHintNewCoatingQCBatch", "New Coating QC Batch"};

// Menus.
inline constexpr TResStringRec SMenuFile{44060, "SMenuFile", "&File"};
// In Qt a single ampersand marks the next letter as the Alt shortcut and is not shown. F, E and H
// are taken by File, Edit and Help, and a translation should keep the three letters distinct.
inline constexpr TResStringRec SMenuEdit{44061, "SMenuEdit", "&Edit"};
inline constexpr TResStringRec SMenuHelp{44062, "SMenuHelp", "&Help"};
inline constexpr TResStringRec SMenuLanguage{44063, "SMenuLanguage", "Language"};
// The same word as SActionExport, kept as a record of its own so that menu title and action can be
// worded apart.
inline constexpr TResStringRec SMenuExport{44064, "SMenuExport", "Export"};
// The doubled ampersand shows as one, giving "Archive & Restore". A single one would be read as a
// shortcut mark and vanish from the title.
inline constexpr TResStringRec SMenuArchiveRestore{44065, "SMenuArchiveRestore", "Archive && Restore"};
inline constexpr TResStringRec SMenuCombine{44066, "SMenuCombine", "Combine into New Batch"};
inline constexpr TResStringRec SMenuNew{44067, "SMenuNew", "New"};

// Help.
inline constexpr TResStringRec SHelpFileName{44070, "SHelpFileName", "Tessaly.ntv.chm"};
// The %s stands for the file's name: with the name above it reads: The help file "Tessaly.ntv.chm"
// is not installed with this program. The escaped quotes are part of the text.
inline constexpr TResStringRec SHelpFileMissing{44071, "SHelpFileMissing",
                                                "The help file \"%s\" is not installed with this program."};

// New folders and batches.
inline constexpr TResStringRec SNewFolderName{44080, "SNewFolderName", "New Folder"};
// Like the folder name above, this is a starting name for something on disk, so a translation has
// to avoid characters that file names do not allow, such as a slash.
inline constexpr TResStringRec SNewBatchName{44081, "SNewBatchName", "New Batch"};
// First of eight short column headings, numbered 44082 to 44089 without a gap; a ninth could not
// follow directly on 44090 without checking that the number is still free.
inline constexpr TResStringRec SClimateColumnRH{44082, "SClimateColumnRH", "RH"};
inline constexpr TResStringRec SClimateColumnTa{44083, "SClimateColumnTa", "Ta"};
inline constexpr TResStringRec SClimateColumnTs{44084, "SClimateColumnTs", "Ts"};
inline constexpr TResStringRec SClimateColumnTd{44085, "SClimateColumnTd", "Td"};
inline constexpr TResStringRec SClimateColumnDeltaT{44086, "SClimateColumnDeltaT", "Delta T"};
inline constexpr TResStringRec SClimateColumnTdb{44087, "SClimateColumnTdb", "Tdb"};
inline constexpr TResStringRec SClimateColumnTwb{44088, "SClimateColumnTwb", "Twb"};
inline constexpr TResStringRec SClimateColumnSH{44089, "SClimateColumnSH", "SH"};

// Folder and file commands.
inline constexpr TResStringRec SConfirmRemoveFolder{
    44100, "SConfirmRemoveFolder", "Are you sure you want to remove the folder named '%s' and all its contents?"};
inline constexpr TResStringRec SConfirmDeleteFile{44101, "SConfirmDeleteFile",
                                                   "Are you sure you want to delete '%s'?"};
// Takes a number, not a name: with 3 it ends in "these 3 items?". The wording is plural only, so a
// single item is better served by one of the two questions above.
inline constexpr TResStringRec SConfirmDeleteItems{44102, "SConfirmDeleteItems",
                                                    "Are you sure you want to delete these %d items?"};
inline constexpr TResStringRec SImportCopyTitle{44103, "SImportCopyTitle", "Select file(s) to Import/Copy"};
// Qt file dialogs take the pattern from inside the parentheses, so a translation may change the
// words but must keep "(*)". The lone star also matches names without an extension.
inline constexpr TResStringRec SAllFilesFilter{44104, "SAllFilesFilter", "All Files (*)"};
// This text and the next two each take a single %s, so code can choose among copying, moving and
// deleting and fill in the value the same way.
inline constexpr TResStringRec SCopyingFiles{44105, "SCopyingFiles", "Copying %s"};
inline constexpr TResStringRec SMovingFiles{44106, "SMovingFiles", "Moving %s"};
inline constexpr TResStringRec SDeletingFiles{44107, "SDeletingFiles", "Deleting %s"};

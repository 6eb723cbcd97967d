/*
 * Gives the application window and its small windows their fixed wording as constant records, each
 * made of a number, a name that repeats the constant's own, and an English text. Callers hand a
 * record to LoadResString to get the string to show. The numbers run without a gap from 40001 to
 * 40030, so a new record here continues at 40031 and must not reuse one. Being inline constexpr,
 * each record is one object shared by the units that include this header.
 */
#pragma once
// Texts of the application window and its small windows.
#include "platform/UnitResString.h"

// The %s is filled in at run time, so a reworded or translated text has to keep exactly one such
// mark.
inline constexpr TResStringRec SVersionText{40001, "SVersionText", "Version : %s"};
// Also the first text of an export run, shown at 0 percent until the work reports its first file.
inline constexpr TResStringRec SPleaseWait{40002, "SPleaseWait", "Please Wait..."};
inline constexpr TResStringRec SMyGauges{40003, "SMyGauges", "My Gauges"};
inline constexpr TResStringRec SReports{40004, "SReports", "Reports"};
inline constexpr TResStringRec SSearch{40005, "SSearch", "Search"};
inline constexpr TResStringRec SData{40006, "SData", "Data"};
inline constexpr TResStringRec SFolderList{40007, "SFolderList", "Folder List"};
inline constexpr TResStringRec SFolderExists{
    40008, "SFolderExists", "A folder with the name you specified already exists. Specify a different name."};
inline constexpr TResStringRec SFileExists{
    40009, "SFileExists", "A file with the name you specified already exists. Specify a different name."};
inline constexpr TResStringRec SCannotRenameUnknown{40010, "SCannotRenameUnknown",
                                                    "Cannot rename unknown file type."};
inline constexpr TResStringRec SSelectStorageFolder{
    40011, "SSelectStorageFolder", "Select the directory in which to store application data"};
inline constexpr TResStringRec SColumnName{40012, "SColumnName", "Name"};
inline constexpr TResStringRec SColumnReadings{40013, "SColumnReadings", "Readings"};
inline constexpr TResStringRec SColumnModified{40014, "SColumnModified", "Modified"};
inline constexpr TResStringRec SColumnLinkedGauge{40015, "SColumnLinkedGauge", "Linked Gauge"};
inline constexpr TResStringRec SColumnPath{40016, "SColumnPath", "Path"};
// Carries its colon in the text, unlike the column heading SColumnReadings; the two are not
// interchangeable although the word is the same.
inline constexpr TResStringRec SReadingsLabel{40017, "SReadingsLabel", "Readings:"};
inline constexpr TResStringRec SAbout{40018, "SAbout", "About"};
inline constexpr TResStringRec SSoftwareLicense{40019, "SSoftwareLicense", "Software License"};
inline constexpr TResStringRec SCancel{40020, "SCancel", "Cancel"};
inline constexpr TResStringRec SMakerName{40021, "SMakerName", "Vostrel"};
// The maker's own texts; the maker supplies the real ones in its language files.
inline constexpr TResStringRec SMakerWebsite{40022, "SMakerWebsite", "www.vostrel.example"};
inline constexpr TResStringRec SMakerDownloads{
    40023, "SMakerDownloads", "Updates and downloads: www.vostrel.example/downloads"};
inline constexpr TResStringRec SMakerRights{40024, "SMakerRights", "Copyright \u00a9 Vostrel. All rights reserved."};
inline constexpr TResStringRec SMakerProducts1{40025, "SMakerProducts1", "Coating thickness gauges"};
inline constexpr TResStringRec SMakerProducts2{40026, "SMakerProducts2", "Surface profile gauges"};
inline constexpr TResStringRec SMakerProducts3{40027, "SMakerProducts3", "Dew point and climate meters"};
inline constexpr TResStringRec SMakerProducts4{40028, "SMakerProducts4", "Data loggers and inspection kits"};
// Adjacent literals are joined without a separator, so the space after "language" has to stay. The
// two line breaks put an empty line between the heading and the body.
inline constexpr TResStringRec SMakerLicense{
    40029, "SMakerLicense",
    "Software licence agreement\r\n\r\nThe maker's licence agreement is supplied with the program's language "
    "files. This window only shows the text; nothing is checked or stored."};
// Worded as a question, so it belongs in a box that offers a choice.
inline constexpr TResStringRec SLanguageChange{
    40030, "SLanguageChange", "The program must restart to change its language. Restart now?"};

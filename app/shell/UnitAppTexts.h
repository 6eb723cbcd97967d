/*
 * Defines the constant texts of the main window, its tree, lists, settings and small boxes, in the
 * same form of number, name string and English text as the action texts. The numbers rise from
 * 40001, except for the OK button, which has 41900 and whose name string differs from its
 * constant's name. No record is built from another, so wording that occurs twice has to be changed
 * in each place.
 */
#pragma once
// Texts of the application window and its small windows.
#include "platform/UnitResString.h"

inline constexpr TResStringRec SVersionText{40001, "SVersionText", "Version : %s"};
inline constexpr TResStringRec SPleaseWait{40002, "SPleaseWait", "Please Wait..."};
// Labels of the tree's fixed nodes, this one and the next three; folders below "Data" are not
// covered here.
inline constexpr TResStringRec SMyGauges{40003, "SMyGauges", "My Gauges"};
inline constexpr TResStringRec SReports{40004, "SReports", "Reports"};
inline constexpr TResStringRec SSearch{40005, "SSearch", "Search"};
inline constexpr TResStringRec SData{40006, "SData", "Data"};
inline constexpr TResStringRec SFolderList{40007, "SFolderList", "Folder List"};
// Has no placeholder, so the message does not repeat the rejected name; the file version below is
// the same.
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
// Includes its colon because it labels a value; SColumnReadings is the bare column heading.
inline constexpr TResStringRec SReadingsLabel{40017, "SReadingsLabel", "Readings:"};
inline constexpr TResStringRec SAbout{40018, "SAbout", "About"};
// The OK button of the About and licence boxes.
inline constexpr TResStringRec SButtonOK{41900, "SOK", "OK"};
inline constexpr TResStringRec SSoftwareLicense{40019, "SSoftwareLicense", "Software License"};
inline constexpr TResStringRec SCancel{40020, "SCancel", "Cancel"};
// The name is also written out inside SMakerRights, which does not follow a change made here.
inline constexpr TResStringRec SMakerName{40021, "SMakerName", "Vostrel"};
// The maker's own texts; the maker supplies the real ones in its language files.
inline constexpr TResStringRec SMakerWebsite{40022, "SMakerWebsite", "www.vostrel.example"};
// Repeats the site's address as plain text, so it has to be changed together with SMakerWebsite.
inline constexpr TResStringRec SMakerDownloads{
    40023, "SMakerDownloads", "Updates and downloads: www.vostrel.example/downloads"};
inline constexpr TResStringRec SMakerRights{40024, "SMakerRights", "Copyright \u00a9 Vostrel. All rights reserved."};
// The four product lines fill 40025 to 40028 and the licence text follows at 40029, so a fifth
// line would need a number from elsewhere.
inline constexpr TResStringRec SMakerProducts1{40025, "SMakerProducts1", "Coating thickness gauges"};
inline constexpr TResStringRec SMakerProducts2{40026, "SMakerProducts2", "Surface profile gauges"};
inline constexpr TResStringRec SMakerProducts3{40027, "SMakerProducts3", "Dew point and climate meters"};
inline constexpr TResStringRec SMakerProducts4{40028, "SMakerProducts4", "Data loggers and inspection kits"};
// The compiler joins the two literals into one text, so the space after "language" is needed to
// keep it apart from "files". The doubled \r\n leaves an empty line below the heading.
inline constexpr TResStringRec SMakerLicense{
    40029, "SMakerLicense",
    "Software licence agreement\r\n\r\nThe maker's licence agreement is supplied with the program's language "
    "files. This window only shows the text; nothing is checked or stored."};
// The %s takes the name of the chosen language.
inline constexpr TResStringRec SLanguageChange{
    40030, "SLanguageChange", "Tessaly will have to be restarted to change to %s. Do you want to continue?"};
// With a count of 5 this reads "Average (5)".
inline constexpr TResStringRec SAverageCount{40031, "SAverageCount", "Average (%d)"};
inline constexpr TResStringRec SAnalyseAs1Batch{40032, "SAnalyseAs1Batch", "Analyse as 1 Batch"};
inline constexpr TResStringRec SSSPC{40033, "SSSPC", "SSPC"};
// The doubled ampersand shows as a single one in a Qt caption.
inline constexpr TResStringRec SDateAndTime{40034, "SDateAndTime", "Date && Time"};
inline constexpr TResStringRec SFind{40035, "SFind", "Find"};
inline constexpr TResStringRec SPreferences{40036, "SPreferences", "Preferences"};
inline constexpr TResStringRec SAddGauge{40037, "SAddGauge", "Add Gauge"};
// Same words as SAddGauge, but separate, so a window title and a command can be translated
// differently; SPreferencesTitle and SPreferences are split likewise.
inline constexpr TResStringRec SAddGaugeTitle{40038, "SAddGaugeTitle", "Add Gauge"};
inline constexpr TResStringRec SRemove{40040, "SRemove", "Remove"};
inline constexpr TResStringRec SPreferencesTitle{40041, "SPreferencesTitle", "Preferences"};
inline constexpr TResStringRec SOfficeView{40042, "SOfficeView", "Show files as a list beside the preview"};
inline constexpr TResStringRec SPreviewImages{40043, "SPreviewImages", "Preview pictures"};
inline constexpr TResStringRec SPreviewPDF{40044, "SPreviewPDF", "Preview PDF documents"};
inline constexpr TResStringRec SPreviewOle{40045, "SPreviewOle", "Preview other documents"};
inline constexpr TResStringRec SCut{40046, "SCut", "Cut"};
inline constexpr TResStringRec SCopy{40047, "SCopy", "Copy"};
inline constexpr TResStringRec SPaste{40048, "SPaste", "Paste"};
inline constexpr TResStringRec SBack{40049, "SBack", "Back"};

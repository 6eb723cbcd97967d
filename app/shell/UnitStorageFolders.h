#pragma once
// Where everything the user keeps lives: the storage root and the folders
// below it, the templates installed with the program that fill a new root,
// the standard report templates and the report sample batch.
//
//   <root>/Data/                     batch folder tree
//   <root>/Settings/                 settings.xml, gauges.xml, tags, sample batch
//   <root>/All Reports/<code>/Bar/   standard reports of the language
//   <root>/All Reports/<code>/Custom/ the user's reports
//
// The root comes from the registry (current user "Software\Vostrel\Tessaly",
// section "Settings": "StorageDataPath" wins over "StorageDataPath<code>"),
// else the documents folder + "StorePathName" (local machine
// "Software\Vostrel\Tessaly\Language", default "My Coating Data"). The
// templates lie under the common application data folder in
// "Tessaly/Template/". Every folder returned ends with '/'.
#include <QString>

class TBatchFile;
class TFileList;

QString GetStorageRoot();
// Writes the per-language value only; a plain "StorageDataPath" keeps
// deciding the root.
void SetStorageRoot(const QString &path);
QString GetDataFolder();
QString GetSettingsFolder();
QString GetReportsFolder();
QString GetBarReportsFolder();
QString GetCustomReportsFolder();

// The installed templates: "Tessaly/Template/" of the common application data.
QString GetTemplateFolder();

// Creates the root and copies every missing template folder into it (report
// templates of each usable language, "Data" and "Settings"); moves an
// old-layout "Reports" folder first. Copies ask before replacing a file
// (one Yes to All for the whole run). Raises the copy's messages.
void PrepareStorageFolders();
// Moves an old-layout "<root>/Reports" folder into the user reports of the
// installed language and the Settings folder's report files into its
// standard reports, replacing without asking.
void MigrateOldReports(bool &yesToAll);

// The standard report templates, loaded, in descending name order; entries
// that are no report files are left out, report files that fail to load
// stay unloaded.
void LoadBarReports(TFileList &list);
// The report sample batch: "Report Batch.tsd", else "Report Batch.tsb" of
// the Settings folder, else one empty batch.
void LoadReportBatch(TBatchFile &batch);

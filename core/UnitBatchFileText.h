#pragma once
// Texts of the batch files: the date-time form "yyyy-mm-dd hh:nn:ss" and the
// batch name and folder that come from a file's path.
#include "platform/UnitDateTime.h"
#include <QString>
#include <QStringView>

// Appends "yyyy-mm-dd hh:nn:ss" (the time rounded to the millisecond, the
// seconds then cut).
void AppendBatchDateTime(QString &out, TDateTime value);
QString FormatBatchDateTime(TDateTime value);
// Reads by position: year 1-4, month 6-7, day 9-10, hour 12-13, minute
// 15-16, second 18-19; the separators are not examined. False when a field
// is not a number or the moment does not exist.
bool TryParseBatchDateTime(QStringView text, TDateTime &value);

// The file name without folder and extension: the batch's Name.
QString BatchFileNameNoExt(const QString &fileName);
// The folder of the file with its trailing '/', empty for a bare name.
QString BatchFileFolder(const QString &fileName);

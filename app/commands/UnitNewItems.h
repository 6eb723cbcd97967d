#pragma once
// New folders and empty batch files in a data folder, as the New menu makes
// them: named "New Folder" / "New Batch", or that name with the first free
// number in brackets. Each raises Exception (with the message the user
// sees) when no name is free or nothing could be written.
#include <QString>

class TBatchItem;

// Makes the folder (with missing parents); its path with a trailing '/'.
QString CreateNewFolder(const QString &folder);
// A batch as a new-batch action fills it: made now, limits 0 to 1 not
// applied, no gauge, the user's units and batch tags, the batch type given.
void FillNewBatch(TBatchItem &batch, int batchType);
// An empty single-batch file (".tsb") of the batch type; its path.
QString CreateNewBatch(const QString &folder, int batchType);
// An empty climatic batch of eight columns (RH, Ta, Ts, Td, Delta T, Tdb,
// Twb, SH) in one ".tse" file; its path.
QString CreateFullClimaticBatch(const QString &folder);

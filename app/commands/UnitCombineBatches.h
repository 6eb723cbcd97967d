#pragma once
// Combine and clear of the batch files selected in the file pane.
//
// Combine puts the batches of the given entries into one new file: end to
// end as one batch (".tsb", linear) or side by side (".tsd", columns).
// Clear empties the readings of each entry's batches and keeps limits,
// units, note, tags and picture; through the batch saver, so a queued or
// half-written live save of the same file never lands after the clear.
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"

#include <QString>
#include <QStringList>

#include <vector>

class TBatchItem;
class TFileItem;
class TThreadBatchSave;

inline constexpr TResStringRec SCombinedLinearName{44900, "SCombinedLinearName", "New Combined Linear Batch"};
inline constexpr TResStringRec SCombinedColumnName{44901, "SCombinedColumnName", "New Combined Column Batch"};
inline constexpr TResStringRec SConfirmCombineUnits{
    44902, "SConfirmCombineUnits",
    "The selected batches units are of a non-convertable type.\r\n\r\nPlease make sure the unit types for the "
    "selected batches are the same.\r\n\r\nProceed with the combine?"};
inline constexpr TResStringRec SConfirmClearOne{44903, "SConfirmClearOne",
                                                "Are you sure you want to clear the measurements from this batch?"};
inline constexpr TResStringRec SConfirmClearMany{
    44904, "SConfirmClearMany", "Are you sure you want to clear the measurements from these %d batches?"};
inline constexpr TResStringRec SClearNotWritten{44905, "SClearNotWritten",
                                                "The measurements of these files could not be cleared:\n%s"};

// Writes the batches of `entries` (list order; each read first when not
// loaded whole, skipped when it cannot be read) combined into a new file in
// `folder` (trailing '/'), named by SCombinedLinearName / SCombinedColumnName
// made free there. Returns its path, empty when no batch could be read.
// Raises Exception when no name is free or the file cannot be written.
QString CombineBatchFiles(const std::vector<TFileItem *> &entries, bool linear, const QString &folder);

// What clearing does to one batch: no rows, made and updated `now`, no
// gauge, probe or gauge serial; everything else kept.
void ResetBatch(TBatchItem &batch, TDateTime now);

// Clears every batch of each entry and writes it (through `saver` when
// there is one); each entry then holds what was written. Unreadable
// entries are skipped; a failed write leaves that file as it was and the
// rest go on. Returns the paths that were not written.
QStringList ClearBatchFiles(const std::vector<TFileItem *> &entries, TThreadBatchSave *saver);

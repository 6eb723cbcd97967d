#pragma once
// Three-way merge of a batch file edited in a window with what happened to
// the file meanwhile (a gauge appending live readings, a logger, another
// program): from the content the edit started from (base), the edited
// content (mine) and the file's newest content (theirs). Changes on one
// side only are taken from that side, appended rows of both sides are kept;
// where both sides changed the same field or row differently, the clash is
// named and the preferred side wins (or the merge stops).
#include <QString>
#include <QStringList>

class TBatchFile;
class TBatchItem;
class TBatchList;

enum class TMergePreference { None, Mine, Theirs };

struct TMergeClash
{
    int Batch = -1;     // -1: the list of batches itself
    bool Header = false; // a header field (or the tags, the picture)
    int Row = -1;       // first clashing row
};

// Same header (every stored field, the tags and, when asked, the picture).
bool SameBatchHeader(const TBatchItem &a, const TBatchItem &b, bool withPicture);
bool SameRow(const TBatchItem &a, int rowA, const TBatchItem &b, int rowB);
bool SameRows(const TBatchItem &a, const TBatchItem &b);
// Same content as a file holds it: headers, rows, and the picture of the
// first batch (the only one a file stores).
bool SameBatchLists(const TBatchList &a, const TBatchList &b);

// Merges into `result` (cleared first). Returns False when a clash was met
// and `preference` is None; `clashes` lists every clash either way.
bool MergeBatchLists(const TBatchList &base, const TBatchList &mine, const TBatchList &theirs,
                     TMergePreference preference, TBatchList &result, QList<TMergeClash> &clashes);

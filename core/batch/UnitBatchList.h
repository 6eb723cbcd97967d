#pragma once
// An ordered, lockable list of batches that it owns: a multi-batch file, the
// batches a download thread reads from a gauge, the batches shown together.
#include "core/batch/UnitBatchItem.h"
#include <QByteArrayView>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

class TGmXmlNodeList;
class TGmXmlWriter;
class TGridArray;

namespace MobileFile {
class TReader;
}

class TBatchList
{
public:
    TBatchList();
    // Clears under the list's lock.
    ~TBatchList();
    TBatchList(const TBatchList &) = delete;
    TBatchList &operator=(const TBatchList &) = delete;

    // The list's lock (recursive). No operation takes it by itself: users
    // that share a list across threads take it around every access. lock()
    // and unlock() let std::lock_guard / std::unique_lock hold it.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    void lock() { FLock.lock(); }
    void unlock() { FLock.unlock(); }
    bool try_lock() { return FLock.try_lock(); }

    void Clear();
    // A new empty batch, appended.
    TBatchItem *Add();
    // Appends a batch made elsewhere; returns it.
    TBatchItem *AddItem(std::unique_ptr<TBatchItem> item);
    void Delete(int index);
    // Exchanges the batches of the two lists (not their locks).
    void SwapItems(TBatchList &other) { FItems.swap(other.FItems); }
    // Moves the batch at `from` to index `to`, the others shifting by one.
    // Raises EListError for an index outside the list.
    void Move(int from, int to);
    // Removes the batch at index from the list and hands it to the caller.
    std::unique_ptr<TBatchItem> Extract(int index);
    // Raises EListError for an index outside the list.
    TBatchItem *GetItem(int index) const;
    TBatchItem *operator[](int index) const { return GetItem(index); }
    int Count() const { return int(FItems.size()); }

    // First batch named exactly so; -1 when none.
    int IndexOfName(const QString &name) const;
    // Copies of every batch of the source; no source leaves the list as it is.
    void Assign(const TBatchList *source);
    void SetTaggedByName(const QString &name, bool tagged);
    int TaggedCount() const;
    int TaggedReadings() const;
    int TaggedCountedReadings() const;
    int MaxReadings() const;
    bool AllTimeStamped() const;
    // Distinct names in order of first appearance; names that differ only in
    // letter case are one, spelt as first met.
    int DistinctNameCount() const;
    // Raises EListError for n outside the distinct names.
    QString GetDistinctName(int n) const;
    // Empties the target, then appends copies of the batches named so.
    void CopyBatchesNamed(const QString &name, TBatchList *target) const;
    // Overwrites the batches named so, in order, with copies of the source's
    // batches 0, 1, ...; EListError when the source has too few.
    void AssignBatchesNamed(const QString &name, const TBatchList *source);

    // Later batches with a name already used get " (2)", " (3)" ...
    void MakeNamesUnique();
    // Names left-padded with '0' to 32 characters, compared without letter
    // case: whole numbers sort by value, shorter names first.
    void SortByName();
    // The n-th (from 0) distinct time stamp of all batches' rows merged in
    // time order; 0 when there are not that many.
    TDateTime GetMergedTimeStamp(bool includeDateRows, int n) const;
    // One batch of all rows: "Combined (...)", Combined Measurements in the
    // unit most batches use when all units are compatible, otherwise
    // Combined Miscellaneous with the values as shown.
    std::unique_ptr<TBatchItem> Combine() const;

    // Multi-batch files (".tsd", ".tse"): a "Batches" element of "Batch"
    // elements. Batch 0 always carries the picture, the others only when
    // pictureWithEveryBatch is set.
    void WriteXml(TGmXmlWriter &writer, bool pictureWithEveryBatch) const;
    // From the "Batches" element among the nodes (none: an empty list).
    // A damaged batch raises EConvertError and leaves the list as it was.
    void ReadXml(const TGmXmlNodeList &nodes);
    // A file without a "Batches" element (empty, not XML, another kind of
    // document) is damaged: EGmXmlError, the list left as it was. files: how
    // long a busy file is waited for.
    void LoadFromFile(const QString &fileName, const TGmXmlTimings &files = {});
    void SaveToFile(const QString &fileName, bool pictureWithEveryBatch, const TGmXmlTimings &files = {}) const;

    // Exports (core/export/). The base folder is the storage's data
    // folder; file paths in the exports are given from its parent.
    // Every batch's block side by side; tag rows = the largest tag count.
    void BuildExportGrid(const QString &baseFolder, int &columns, TGridArray &grid, int &rows) const;
    // BIFF4W workbook: all batches on "Sheet1", or one sheet per batch. Raises
    // Exception before anything is written when one sheet would need more
    // than 255 columns or a sheet more rows than the format holds.
    void ExportToExcel(const QString &baseFolder, const QString &fileName, bool oneSheet) const;
    // Excel 2003 XML spreadsheet, UTF-8, same layout and column limit.
    void ExportToExcelXml(const QString &baseFolder, const QString &fileName, bool oneSheet) const;
    // Comma text of the whole grid, every cell quoted.
    // `threads`: how many threads make the rows (for tests and benchmarks);
    // by default as many as the export's size and the machine call for.
    void ExportToCsv(const QString &baseFolder, const QString &fileName, int threads = -1) const;

    // Handheld batch files (core/mobile/). An import that fails raises and
    // leaves the list as it was before it.
    // Text files: "Tessaly Mobile Batch" appends one batch, "Tessaly Mobile
    // Batch 3" replaces the list; any other first line does nothing.
    void ImportMobileTextFile(const QString &fileName);
    void ReadMobileText(const QString &fileName, const QStringList &lines);
    void ReadMobileText3(const QString &fileName, const QStringList &lines);
    // Binary ".tsm" files: the list becomes the file's batches (one, or
    // seven for climate); batchName names them. "Unable to import" for
    // another header; a row count the bytes cannot hold is refused before
    // any row is allocated, and bytes after the declared rows are damage.
    void ImportMobileFile(const QString &fileName);
    void ImportMobileStream(QByteArrayView stream, const QString &batchName);
    // The fields between separators, empty fields dropped.
    static void SplitFields(const QString &line, QChar separator, QStringList &fields);

private:
    void ReadMobileBinary(MobileFile::TReader &stream, const QString &batchName);
    void ReadMobileBinary3(MobileFile::TReader &stream, const QString &batchName);

    std::recursive_mutex FLock;
    std::vector<std::unique_ptr<TBatchItem>> FItems;
};

#pragma once
// The file pane's list as an owner-data table over a TFileList: rows are the
// list's entries by index, the row count is set by the pane (as an owner-data
// list view's item count), and an entry is read when it is first shown.
#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFileItem;
class TFileList;

class TFileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { ColumnName, ColumnReadings, ColumnModified, ColumnLinkedGauge, ColumnPath };

    explicit TFileListModel(TFileList &list, QObject *parent = nullptr);

    // The shown count; rows past the list are ignored.
    void SetItemCount(int count);
    // Adds entries to the list, which is shown whole and sorted by `method`
    // and `direction` (TFileList::Sort's), each where that order puts it.
    // The views keep their selection, current row and scrolling.
    void MergeRows(std::vector<std::unique_ptr<TFileItem>> items, int method, int direction);
    // Takes one entry out of the list, which is shown whole.
    void RemoveRow(int row);
    // Tells the views that a row may look different.
    void RowChanged(int row);
    int ItemCount() const { return FCount; }
    void SetSearchMode(bool on);
    bool SearchMode() const { return FSearchMode; }
    // The sort mark: column and ascending; column -1 for none.
    void SetSortMark(int column, bool ascending);
    // Tells the views that every row may look different.
    void RepaintAll();

    // Entries are read only while this is set (the pane's Ready).
    std::function<bool()> IsReady;
    // The linked gauge of a full path; empty when none.
    std::function<QString(const QString &)> LinkedGauge;
    // The folder a search result is shown relative to (the storage root).
    std::function<QString()> StorageRoot;
    // Called after an entry was read for showing (the pane saves the cache later).
    std::function<void()> EntryRead;
    // Called for an edit of the name column; returns whether it was taken.
    std::function<bool(int row, const QString &text)> Rename;
    // While set, no entry is read: a batch file row not read yet gives what
    // its directory entry tells (name, date, gauge, folder), so that the
    // columns can be fitted without opening thousands of files.
    bool NoReads = false;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The caption of an entry: batch files by their batch's name (the file's
    // name without extension until the file is read), others with extension.
    static QString Caption(const TFileItem &item);
    // The icon of an entry (fixed images 0 single batch, 1 folder, 4 multi
    // batch, the desktop's icon for other files).
    QIcon IconOf(const TFileItem &item) const;
    // Reads what a row shows of a batch file entry that has not been read
    // (its header where that tells the name and the count).
    void EnsureRead(TFileItem &item) const;
    // Reads the reading count of every batch file entry not read yet, as
    // sorting by the Readings column needs; the same reads as showing rows.
    void ReadCounts() const;
    // Drops the desktop icons (when the folder changes).
    void ResetIconCache();

private:
    // The Modified column's text of a DOS time.
    QString ModifiedText(std::int32_t dosTime) const;

    TFileList &FList;
    int FCount = 0;
    bool FSearchMode = false;
    int FSortColumn = -1;
    bool FSortAscending = true;
    mutable QHash<QString, QIcon> FIcons;
    // Modified texts made, by DOS time: the files of a folder share few
    // distinct seconds, and a local time costs a time-zone look-up. Made
    // anew when every row is shown again.
    mutable QHash<std::int32_t, QString> FModifiedTexts;
};

/*
 * Serves the entries of a TFileList to Qt views as table rows and reads a batch file's header when
 * its cells are first asked for. The shown row count, FCount, is kept apart from the list's own:
 * the pane changes the list and then sets the count, while MergeRows and RemoveRow change both
 * together. data() tests both counts and IsReady before it touches an entry, so painting in the
 * middle of a reload gets empty cells. The icon and date caches are mutable because the const
 * data() fills them.
 */
#include "app/panes/UnitFileListModel.h"

#include "app/shell/UnitAppTexts.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitTimeFormats.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>

#include <algorithm>

TFileListModel::TFileListModel(TFileList &list, QObject *parent) : QAbstractTableModel(parent), FList(list) {}

void TFileListModel::SetItemCount(int count)
{
    FModifiedTexts.clear();
    beginResetModel();
    FCount = count;
    endResetModel();
}

// Sorts the new items among themselves, appends them as inserted rows, then has the list merge
// that tail into place and maps the views' persistent indexes to the new rows. An insert and a
// relayout in place of a reset are what keep selection and current row. The list takes over the
// items.
void TFileListModel::MergeRows(std::vector<std::unique_ptr<TFileItem>> items, int method, int direction)
{
    if (items.empty())
        return;
    std::stable_sort(items.begin(), items.end(), [method, direction](const auto &a, const auto &b) {
        return TFileList::Before(method, direction, *a, *b);
    });
    // Index of the first new row: with 10 entries and 3 new items, rows 10 to 12 are inserted.
    const int first = FList.Count();
    if (FCount != first) {
        // Not the whole list on show: shown again from scratch.
        for (auto &item : items)
            FList.AddItem(std::move(item));
        FList.Sort(method, direction);
        SetItemCount(FList.Count());
        return;
    }
    // New rows at the end, then each moved to its place in one relayout.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
    for (auto &item : items)
        FList.AddItem(std::move(item));
    // Raised before endInsertRows, because the views ask for rowCount, which returns FCount, as
    // soon as it is called.
    FCount = FList.Count();
    endInsertRows();
    // Sent before MergeTail moves anything: on this signal the selection is turned into persistent
    // indexes, which are read and remapped below.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newIndex;
    FList.MergeTail(first, method, direction, newIndex);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // newIndex is looked up by the old row: if it holds 4 at position 10, an index on row 10 goes
    // to row 4, same column.
    for (const QModelIndex &old : from)
        to << index(newIndex[static_cast<std::size_t>(old.row())], old.column());
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileListModel::RemoveRow(int row)
{
    if (row < 0 || row >= FList.Count())
        return;
    // While the views do not show the whole list, their rows cannot be matched to one removed
    // entry, so the list is shown anew.
    if (FCount != FList.Count()) {
        FList.Delete(row);
        SetItemCount(FList.Count());
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    FList.Delete(row);
    FCount = FList.Count();
    endRemoveRows();
}

void TFileListModel::RowChanged(int row)
{
    if (row >= 0 && row < FCount)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TFileListModel::SetSearchMode(bool on)
{
    if (on == FSearchMode)
        return;
    // The column count changes between 4 and 5, which the views learn from the reset.
    beginResetModel();
    FSearchMode = on;
    endResetModel();
}

void TFileListModel::SetSortMark(int column, bool ascending)
{
    FSortColumn = column;
    FSortAscending = ascending;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TFileListModel::RepaintAll()
{
    FModifiedTexts.clear();
    if (FCount > 0)
        Q_EMIT dataChanged(index(0, 0), index(FCount - 1, columnCount() - 1));
}

int TFileListModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children: a valid parent must give 0, or a tree view would look for nested
    // rows.
    return parent.isValid() ? 0 : FCount;
}

int TFileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (FSearchMode ? 5 : 4);
}

QString TFileListModel::Caption(const TFileItem &item)
{
    QString name = item.FileName;
    // Folder paths end in '/', for which fileName() would return an empty text.
    if (name.endsWith(u'/'))
        name.chop(1);
    name = QFileInfo(name).fileName();
    if (!item.IsBatchFile())
        return name;
    if (item.LoadState != LoadStates::Unknown)
        return item.Batch.Name();
    // A batch is named after its file: one not read yet goes by that name.
    const qsizetype dot = name.lastIndexOf(u'.');
    // run.1.tsb gives run.1, while .tsb, with its dot at 0, stays whole.
    return dot <= 0 ? name : name.left(dot);
}

// An entry that stays Unknown after a failed read is tried again the next time a cell of it is
// asked for.
void TFileListModel::EnsureRead(TFileItem &item) const
{
    if (item.IsBatchFile() && item.LoadState == LoadStates::Unknown) {
        // A row shows the name and the reading count: a single batch file's
        // header tells both, the rest of the file is read when opened.
        item.LoadHeader();
        if (EntryRead)
            EntryRead();
    }
}

// Does not call EntryRead, unlike EnsureRead: the pane saves the cache itself, once, after all the
// reads.
void TFileListModel::ReadCounts() const
{
    for (int i = 0; i < FList.Count(); ++i) {
        TFileItem &item = *FList.GetItem(i);
        if (item.IsBatchFile() && item.LoadState == LoadStates::Unknown)
            item.LoadHeader();
    }
}

QIcon TFileListModel::IconOf(const TFileItem &item) const
{
    QStyle *style = QApplication::style();
    switch (item.FileType) {
    case FileTypes::Folder: return style->standardIcon(QStyle::SP_DirIcon);
    case FileTypes::SingleBatch: return style->standardIcon(QStyle::SP_FileIcon);
    case FileTypes::MultiBatch:
    case FileTypes::ClimateBatch: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: break;
    }
    // Icons are kept by lower-case suffix, so the files of one suffix share the icon of the first
    // one met, and files without a suffix share one too.
    const QString suffix = QFileInfo(item.FileName).suffix().toLower();
    auto found = FIcons.find(suffix);
    if (found == FIcons.end()) {
        static QFileIconProvider provider;
        found = FIcons.insert(suffix, provider.icon(QFileInfo(item.FileName)));
    }
    return *found;
}

void TFileListModel::ResetIconCache()
{
    FIcons.clear();
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FList.Count() || index.row() >= FCount)
        return {};
    if (IsReady && !IsReady())
        return {};
    TFileItem &item = *FList.GetItem(index.row());
    // Icons and unsupported roles are answered before EnsureRead, so asking for them opens no
    // batch file.
    if (role == Qt::DecorationRole && index.column() == ColumnName)
        return IconOf(item);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    if (!NoReads)
        EnsureRead(item);
    const bool batch = item.IsBatchFile();
    // Not read (a failed read, or reads held off): shown empty, but sized by
    // what the directory tells while reads are held off.
    const bool unread = batch && item.LoadState == LoadStates::Unknown;
    // After a failed read the row shows its name alone. With NoReads set it also gives date, gauge
    // and folder, and only the readings stay empty.
    const bool blank = unread && !NoReads;
    switch (index.column()) {
    case ColumnName: return Caption(item);
    case ColumnReadings:
        if (batch && !unread)
            return QString::number(item.Readings());
        return QString();
    case ColumnModified: {
        if (blank)
            return QString();
        return ModifiedText(item.ModifiedTime);
    }
    case ColumnLinkedGauge:
        if (batch && !blank && LinkedGauge)
            return LinkedGauge(item.FileName);
        return QString();
    case ColumnPath: {
        if (blank)
            return QString();
        QString folder = item.Folder();
        const QString root = StorageRoot ? StorageRoot() : QString();
        // With root /data/ the folder /data/lab/a/ shows as lab/a.
        if (!root.isEmpty() && folder.startsWith(root))
            folder = folder.mid(root.size());
        if (folder.endsWith(u'/'))
            folder.chop(1);
        return folder;
    }
    default: return {};
    }
}

QString TFileListModel::ModifiedText(std::int32_t dosTime) const
{
    auto found = FModifiedTexts.constFind(dosTime);
    if (found == FModifiedTexts.constEnd())
        found = FModifiedTexts.insert(dosTime, DateTimeToText(DosDateTimeToQDateTime(dosTime)));
    return *found;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColumnName: return LoadResString(SColumnName);
        case ColumnReadings: return LoadResString(SColumnReadings);
        case ColumnModified: return LoadResString(SColumnModified);
        case ColumnLinkedGauge: return LoadResString(SColumnLinkedGauge);
        case ColumnPath: return LoadResString(SColumnPath);
        default: return {};
        }
    }
    // A sort column of -1 equals no section, so no arrow is drawn.
    if (role == Qt::DecorationRole && section == FSortColumn)
        return QApplication::style()->standardIcon(FSortAscending ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColumnName)
        f |= Qt::ItemIsEditable;
    return f;
}

// Sends no dataChanged of its own: the pane's Rename hook repaints the rows after a rename it
// takes.
bool TFileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColumnName || !Rename)
        return false;
    return Rename(index.row(), value.toString());
}

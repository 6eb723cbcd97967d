// The file pane's search mode: the search panel's commands, the search
// thread's results streaming into the list, and the switch between a folder
// listing and the results.
#include "app/panes/UnitFormLocal.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/panes/UnitBatchSearchRunner.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitPrompts.h"
#include "core/files/UnitFileList.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

namespace FormLocalSearchImpl {
constexpr int LinkedGaugeWidth = 160; // as designed
// Search results put in their places in one showing, at most.
constexpr std::size_t ShownAtOnce = 2048;
} // namespace FormLocalSearchImpl

void TFormLocal::SetupSearchPanel()
{
    FSearchThread = std::make_unique<TBatchSearchRunner>();
    FSearchThread->OnFound = [this](const TFileItem &item) { SearchFoundFile(item); };
    FSearchThread->OnFinished = [this] { SearchFinished(); };
    PanelSearch->OnFindNow = [this] { ActionFindNowExecute(); };
    PanelSearch->OnStop = [this] { ActionStopExecute(); };
    PanelSearch->OnSelectFolder = [this] { SpeedButtonSelectFolderClick(); };
    PanelSearch->OnClose = [this] {
        if (Host())
            Host()->ToggleFind();
    };
}

bool TFormLocal::SearchRunning() const
{
    return FSearchThread && FSearchThread->Running();
}

QString TFormLocal::StorageRelative(const QString &folder) const
{
    const QString root = Host() ? Host()->GetStorageRoot() : QString();
    return !root.isEmpty() && folder.startsWith(root) ? folder.mid(root.size()) : folder;
}

void TFormLocal::SetSearchMode(bool on)
{
    if (on == FSearchMode)
        return;
    DropResultCheck();
    SaveColumnWidths();
    // The rows go before the list they stand for changes.
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectionModel()->clearSelection();
    ListViewLocal->selectionModel()->blockSignals(false);
    Model->SetItemCount(0);
    FSearchMode = on;
    if (on) {
        // The results of the last search, never the folder that was shown.
        FileList.Clear();
        FileList.Folder.clear();
        FileList.Assign(SearchResults);
        for (int i = 0; i < FileList.Count(); ++i)
            FileList.GetItem(i)->ImageIndex = -1;
        FReloadPending = false;
    } else {
        for (auto &found : FFoundResults)
            FileList.AddItem(std::move(found));
        FFoundResults.clear();
        SearchResults.Assign(FileList);
        FileList.Clear();
        // Not a listing of any folder: the next one is read from its cache.
        FileList.Folder.clear();
    }
    Model->SetSearchMode(on);
    Model->ResetIconCache();
    // Results come by the ten thousand: a column is fitted to the rows on
    // screen only (a folder's listing, to the first thousand).
    ListViewLocal->header()->setResizeContentsPrecision(on ? 0 : 1000);
    ApplyViewStyle();
    if (on && !OfficeView()) {
        // The column before "Path" may have been stretched to the edge in
        // folder mode; "Path" starts where it can be seen.
        const int linked = TFileListModel::ColumnLinkedGauge;
        QHeaderView *header = ListViewLocal->header();
        if (header->sectionPosition(TFileListModel::ColumnPath) > ListViewLocal->viewport()->width() - 100)
            ListViewLocal->setColumnWidth(linked, std::max(FormLocalSearchImpl::LinkedGaugeWidth,
                                                           header->sectionSizeHint(linked)));
    }
    PanelSearch->SetSearchMode(on);
    if (PanelSearch->EditSearchIn->text().isEmpty() && Host())
        PanelSearch->EditSearchIn->setText(StorageRelative(Host()->GetDataFolder()));
    if (on && Host() && !Host()->FindChecked())
        Host()->ToggleFind();
    ReloadFileList();
    UpdatePreview();
    Q_EMIT SelectionChanged();
}

void TFormLocal::ActionFindNowExecute()
{
    ActionStopExecute();
    const std::uint16_t criteria = PanelSearch->Criteria();
    const QString text = PanelSearch->SearchText();
    PanelSearch->RememberSearchText();
    const QString root = Host() ? Host()->GetStorageRoot() : QString();
    const QString start = FSearchMode ? root + PanelSearch->EditSearchIn->text() : FFolder;
    if (!FSearchMode && Host())
        Host()->SelectSearchNode();
    PanelSearch->EditSearchIn->setText(StorageRelative(start));
    SearchResults.Clear();
    ClearFileList();
    UpdatePreview();
    Q_EMIT SelectionChanged();
    FSearchThread->Start(start, criteria, text);
    PanelSearch->SetRunning(true);
}

void TFormLocal::ActionStopExecute()
{
    if (!SearchRunning())
        return;
    // Returns at once: a search ends only between folders, and what it still
    // finds in the folder in hand is not wanted any more.
    FSearchThread->Stop();
    SearchFinished();
}

void TFormLocal::SearchFoundFile(const TFileItem &item)
{
    if (item.ShortName() == QLatin1String(FolderCacheName))
        return;
    if (!FSearchMode) {
        // A folder is shown meanwhile: the results wait for the "Search" node.
        SearchResults.Add()->Assign(&item);
        return;
    }
    auto found = std::make_unique<TFileItem>();
    found->Assign(&item);
    FFoundResults.push_back(std::move(found));
    // The first results show at once, the later ones gathered while the
    // window does other work.
    QueueFoundResults(Model->ItemCount() == 0 ? 0 : FFoundPace);
}

void TFormLocal::QueueFoundResults(int delay)
{
    if (FFoundShowingQueued)
        return;
    FFoundShowingQueued = true;
    QTimer::singleShot(delay, this, [this] { ShowFoundResults(); });
}

void TFormLocal::ShowFoundResults()
{
    FFoundShowingQueued = false;
    if (!FSearchMode || FFoundResults.empty())
        return;
    QElapsedTimer clock;
    clock.start();
    const bool first = Model->ItemCount() == 0;
    // A slice at a time, however many wait: the window answers in between.
    const std::size_t count = std::min(FFoundResults.size(), FormLocalSearchImpl::ShownAtOnce);
    std::vector<std::unique_ptr<TFileItem>> batch(std::make_move_iterator(FFoundResults.begin()),
                                                  std::make_move_iterator(FFoundResults.begin() + count));
    FFoundResults.erase(FFoundResults.begin(), FFoundResults.begin() + count);
    Model->MergeRows(std::move(batch), GetSortMethod(), GetSortDirection());
    if (first || (FFoundResults.empty() && !SearchRunning()))
        FitColumnWidths();
    if (FFoundResults.empty() && !SearchRunning())
        CheckFoundResults();
    // The next showing waits twice as long as this one took: results keep
    // the window busy a third of the time at most.
    FFoundPace = std::clamp(static_cast<int>(clock.elapsed()) * 2, 10, 500);
    if (!FFoundResults.empty())
        QueueFoundResults(FFoundPace);
}

void TFormLocal::SearchFinished()
{
    PanelSearch->SetRunning(SearchRunning());
    // What came before the end shows in its slices; then every row is
    // checked against the disk on a thread.
    if (!FSearchMode)
        return;
    if (FFoundResults.empty()) {
        FitColumnWidths();
        CheckFoundResults();
    } else {
        QueueFoundResults(0);
    }
}

void TFormLocal::DropResultCheck()
{
    if (!FResultCheck)
        return;
    FResultCheck->OnChecked = nullptr;
    FResultCheck.reset(); // stops it between two files
}

void TFormLocal::CheckFoundResults()
{
    DropResultCheck();
    std::vector<std::unique_ptr<TFileItem>> entries;
    entries.reserve(static_cast<std::size_t>(FileList.Count()));
    for (int i = 0; i < FileList.Count(); ++i) {
        const TFileItem &shown = *FileList.GetItem(i);
        auto entry = std::make_unique<TFileItem>();
        entry->FileName = shown.FileName;
        entry->FileType = shown.FileType;
        entry->ModifiedTime = shown.ModifiedTime;
        entry->FileSize = shown.FileSize;
        entries.push_back(std::move(entry));
    }
    FResultCheck = std::make_unique<TSearchResultCheck>(std::move(entries));
    FResultCheck->OnChecked = [this](std::vector<TSearchResultCheck::TChange> &changes) {
        FoundResultsChecked(changes);
    };
    FResultCheck->Start();
}

void TFormLocal::FoundResultsChecked(std::vector<TSearchResultCheck::TChange> &changes)
{
    // Freed a moment later: this runs while the check waits for it.
    QTimer::singleShot(0, this, [this, check = FResultCheck.get()] {
        if (FResultCheck.get() == check)
            FResultCheck.reset();
    });
    if (!FSearchMode || changes.empty())
        return;
    QHash<QString, int> rows;
    rows.reserve(FileList.Count());
    for (int i = 0; i < FileList.Count(); ++i)
        rows.insert(FileList.GetItem(i)->FileName, i);
    std::vector<int> gone;
    bool selectionChanged = false;
    for (auto &change : changes) {
        const auto row = rows.constFind(change.FileName);
        if (row == rows.constEnd())
            continue;
        selectionChanged = selectionChanged || ListViewLocal->selectionModel()->isRowSelected(*row, QModelIndex());
        if (!change.Fresh) {
            gone.push_back(*row);
            continue;
        }
        FileList.GetItem(*row)->Assign(change.Fresh.get());
        Model->RowChanged(*row);
    }
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (int row : gone)
        Model->RemoveRow(row);
    if (selectionChanged) {
        UpdatePreview();
        Q_EMIT SelectionChanged();
    }
}

void TFormLocal::SpeedButtonSelectFolderClick()
{
    TFormDownloadBatches *picker = FormDownloadBatches();
    if (!picker || !Host())
        return;
    const QString root = Host()->GetStorageRoot();
    picker->Prompt = LoadResString(SSelectFolderToSearch);
    picker->InitialFolder = root + PanelSearch->EditSearchIn->text();
    if (Prompts().ShowModal(*picker) != QDialog::Accepted)
        return;
    const QString folder = picker->GetSelectedFolder();
    if (folder.isEmpty())
        return;
    PanelSearch->EditSearchIn->setText(StorageRelative(folder));
    PanelSearch->SetSearchText(QString());
    ClearFileList();
    PanelSearch->ComboBoxSearchText->setFocus();
}

void TFormLocal::RefreshChangedFiles()
{
    std::set<int> rows;
    const int top = FileList.Count() > 0 ? ListViewLocal->indexAt(QPoint(1, 1)).row() : -1;
    if (top >= 0) {
        const int rowHeight = std::max(1, ListViewLocal->sizeHintForRow(top));
        const int visible = ListViewLocal->viewport()->height() / rowHeight + 1;
        for (int i = top; i < std::min(FileList.Count(), top + visible + 1); ++i)
            rows.insert(i);
    }
    for (int row : SelectedRows())
        rows.insert(row);
    bool reread = false;
    for (int row : rows) {
        TFileItem *item = FileList.GetItem(row);
        if (item->FileType == FileTypes::Folder || !QFileInfo::exists(item->FileName) || !item->HasChanged())
            continue;
        item->Load();
        reread = true;
    }
    if (reread) {
        ReloadFileList();
        UpdatePreview();
    }
}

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
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace FormLocalSearchImpl {
constexpr int LinkedGaugeWidth = 160; // as designed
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
        SearchResults.Assign(FileList);
        FileList.Clear();
        // Not a listing of any folder: the next one is read from its cache.
        FileList.Folder.clear();
    }
    Model->SetSearchMode(on);
    Model->ResetIconCache();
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
    const bool first = Model->ItemCount() == 0 && !FReloadPending;
    FileList.Add()->Assign(&item);
    FReloadPending = true;
    // The first results show at once; the timer shows the rest in batches.
    if (first)
        TimerSearchUpdate->start(0);
}

void TFormLocal::SearchFinished()
{
    PanelSearch->SetRunning(SearchRunning());
    FReloadPending = false;
    if (FSearchMode) {
        ReloadFileList();
        // Back to the timer's usual pace after a first quick showing.
        if (TimerSearchUpdate->interval() < 2000)
            TimerSearchUpdate->start(2000);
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

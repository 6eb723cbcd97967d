// The file pane's combine and clear of its selected batch files.
#include "app/panes/UnitFormLocal.h"

#include "app/commands/UnitCombineBatches.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"

#include <QDir>
#include <QLineEdit>
#include <QTreeView>

namespace FormLocalCombineImpl {

// Selected rows are filtered down to batch files and handed to the combine or clear command, after
// which the list, the folder cache and the previews are brought up to date. Combining writes into
// the folder CombineFolder works out, then announces that folder before the new file is selected
// for renaming. The collected pointers still belong to FileList, so they must be used before the
// list is reloaded.
std::vector<TFileItem *> SelectedBatchEntries(const TFormLocal &pane)
{
    std::vector<TFileItem *> entries;
    for (int row : pane.SelectedRows()) {
        TFileItem *item = pane.FileList.GetItem(row);
        if (item->IsBatchFile())
            entries.push_back(item);
    }
    return entries;
}

} // namespace FormLocalCombineImpl

using FormLocalCombineImpl::SelectedBatchEntries;

QString TFormLocal::CombineFolder() const
{
    if (!FSearchMode)
        return FFolder;
    // Results of many folders: the new file goes where the search started
    // (the start folder is read-only text, set by Find Now or the picker).
    const QString start = PanelSearch->EditSearchIn->text();
    if (start.isEmpty())
        return QString();
    // StorageRelative took the storage root off this text where it could, so the root goes back in
    // front: with root "D:/Store/", "Lab/May" becomes "D:/Store/Lab/May/".
    QString folder = QDir::isAbsolutePath(start) ? start : (Host() ? Host()->GetStorageRoot() : QString()) + start;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void TFormLocal::CombineSelectedBatches(bool linear)
{
    // Asked only for a linear combination; any answer but Yes ends it before a file is made.
    if (linear && SelectedNonStandardUnitCount() > 0 &&
        Prompts().Message(this, LoadResString(SConfirmCombineUnits), QString(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Warning) != QMessageBox::Yes)
        return;
    const QString folder = CombineFolder();
    if (folder.isEmpty())
        return;
    // Stays empty when combining throws, which leads to the plain reload below instead of a
    // selection.
    QString made;
    try {
        made = CombineBatchFiles(SelectedBatchEntries(*this), linear, folder);
    } catch (const Exception &e) {
        Prompts().Message(this, e.Message(), QString(), QMessageBox::Ok, TPromptKind::Error);
    } catch (const std::exception &e) {
        Prompts().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, TPromptKind::Error);
    }
    ScheduleCacheSave();
    if (made.isEmpty()) {
        ReloadFileList();
        return;
    }
    if (FSearchMode)
        Q_EMIT FolderRequested(folder); // the tree shows the folder the file went to
    Q_EMIT FilesChanged(folder);
    SelectAndRename(made, false);
    FormViewBatch->InvalidateViews();
}

void TFormLocal::ClearSelectedMeasurements()
{
    const QStringList failed = ClearBatchFiles(SelectedBatchEntries(*this), Host() ? Host()->BatchSaver() : nullptr);
    if (!failed.isEmpty())
        Prompts().Message(this, FormatText(LoadResString(SClearNotWritten), {failed.join(u'\n')}), QString(),
                          QMessageBox::Ok, TPromptKind::Error);
    // In search mode FileList.Folder is empty, so the list belongs to no folder whose cache could
    // be saved. For a listing, a failed save is only logged and the refresh below still runs.
    if (!FSearchMode) {
        try {
            FileList.SaveCache();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "folder cache not saved:" << e.what();
        }
    }
    Model->RepaintAll();
    FormViewBatch->InvalidateViews();
    UpdatePreview();
}

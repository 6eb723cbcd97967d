// The window's handheld import, exports, archive and restore: what to work
// on is chosen here (the tree's folder or the file pane's selection), the
// commands of app/commands do the rest on their threads.
#include "app/shell/UnitFormMain.h"

#include "app/commands/UnitArchiveRestore.h"
#include "app/commands/UnitExportBatches.h"
#include "app/commands/UnitImportMobile.h"
#include "app/shell/UnitLogApp.h"

#include <QDir>
#include <QTreeWidgetItem>

// SetPleaseWait is a closure over this window, so a command must not call it after the window is
// gone.
TCommandContext TFormMain::CommandContext()
{
    TCommandContext context;
    context.Window = this;
    context.PleaseWaitForm = FormPleaseWait;
    context.SetPleaseWait = [this](bool on) { SetPleaseWait(on); };
    return context;
}

// Built on the first archive or restore and then kept, so both commands share one object.
// OnFinished is set once, before the reference is handed out, so a run cannot finish unnoticed.
TArchiveRestore &TFormMain::ArchiveRestore()
{
    if (!FArchiveRestore) {
        FArchiveRestore = std::make_unique<TArchiveRestore>(CommandContext());
        FArchiveRestore->OnFinished = [this](const TZipRunResult &) { ScheduleUpdateActions(); };
    }
    return *FArchiveRestore;
}

void TFormMain::ActionImportMobileExecute()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node || !IsDataNode(node))
        return;
    const QString folder = GetNodePath(node);
    // The callback takes the folder by value: it may run after this method has returned, when the
    // tree's current node can be another one.
    ImportMobileBatches(CommandContext(), folder, [this, folder](const TImportMobileResult &result) {
        qCInfo(lcApp) << "handheld import wrote" << result.Written.size() << "file(s) into" << folder;
        if (!result.Written.isEmpty()) {
            SyncFolderNode(folder, false);
            // The pane is looked up again when the import reports back, not captured, since it is
            // not certain to be there.
            if (TDockedPane *pane = NodePane(TPaneNode::Data))
                pane->FolderChanged(folder);
        }
        ScheduleUpdateActions();
    });
}

namespace FormMainZipExportImpl {
void Export(TFormMain &window, TExportKind kind)
{
    TDockedPane *pane = window.NodePane(TPaneNode::Data);
    if (!pane)
        return;
    TFileList selection;
    pane->SelectedFiles(selection);
    // An empty selection is passed on as it is, together with the data folder; this function makes
    // no choice of its own for that case.
    ExportBatches(kind, window.CommandContext(), selection, window.GetDataFolder(), nullptr);
}
} // namespace FormMainZipExportImpl

void TFormMain::ActionExportToExcelExecute()
{
    FormMainZipExportImpl::Export(*this, TExportKind::Excel);
}

void TFormMain::ActionExportToCsvExecute()
{
    FormMainZipExportImpl::Export(*this, TExportKind::Csv);
}

void TFormMain::ActionArchiveToZipExecute()
{
    TFileList entries;
    QString base;
    // The focus decides what is packed: the folder of the focused node, or the files selected in
    // the data pane.
    if (TreeHasFocus()) {
        QTreeWidgetItem *node = FocusedFolderNode();
        if (!node || !IsDataNode(node))
            return;
        base = GetNodePath(node);
        TArchiveRestore::FolderEntries(base, entries);
    } else {
        TDockedPane *pane = NodePane(TPaneNode::Data);
        if (!pane)
            return;
        pane->SelectedFiles(entries);
        // Search results have no folder of their own: they are packed with
        // their paths below the folder the search started in.
        base = pane->Selection().SearchResults ? pane->SearchFolder() : pane->PasteFolder();
        if (base.isEmpty())
            base = GetDataFolder();
    }
    // An empty folder or selection ends here without a message, before the archive object is
    // created.
    if (entries.Count() == 0)
        return;
    ArchiveRestore().ArchiveToZip(entries, base);
}

void TFormMain::ActionRestoreFromZipExecute()
{
    QString folder;
    if (TreeHasFocus()) {
        // With the focus in the tree, a node that is no data node ends the command. It does not
        // fall back on the pane's folder, which could restore into a place the user was not
        // looking at.
        QTreeWidgetItem *node = FocusedFolderNode();
        if (!node || !IsDataNode(node))
            return;
        folder = GetNodePath(node);
    } else if (TDockedPane *pane = NodePane(TPaneNode::Data)) {
        folder = pane->PasteFolder();
    }
    if (folder.isEmpty())
        return;
    ArchiveRestore().RestoreFromZip(folder);
}

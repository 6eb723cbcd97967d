// The main window's folder and file commands: new folders and batches,
// delete, rename, cut, copy, paste, select all and import, each acting on
// the tree's folder while the tree has the focus, else on the file pane's
// selection; copies, moves and deletes run on a thread (UnitTreeOperation)
// with the folder watchers stopped and always started again.
#include "app/shell/UnitFormMain.h"

#include "app/commands/UnitNewItems.h"
#include "app/commands/UnitTreeOperation.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/shell/UnitActionTexts.h"
#include "app/shell/UnitFormMainImpl.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitFileList.h"
#include "core/files/UnitSafeName.h"
#include "core/text/UnitUtilsNames.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitShellExecute.h"
#include "platform/UnitShellFolders.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeWidget>

using namespace FormMainImpl;

namespace FormMainCommandsImpl {

// Gives the parent folder with a trailing slash, so "C:/Data/a.txt" becomes "C:/Data/".
// QFileInfo::path() only cuts at the last slash, so a folder must be passed without its own:
// "C:/Data/Sub/" would give "C:/Data/Sub/" again and not its parent.
QString FolderOfPath(const QString &path)
{
    return QFileInfo(path).path() + u'/';
}

// Strips every trailing slash, but a path that is just "/" stays as it is, because the size check
// stops before the string becomes empty.
QString WithoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace FormMainCommandsImpl

using namespace FormMainCommandsImpl;

QString TFormMain::EntryCaption(const TFileItem &item)
{
    // QFileInfo::fileName() is empty for a path that ends in a slash, so a folder "C:/Data/Sub/"
    // must lose it first to be shown as "Sub". Only batch files also lose their extension.
    const QString path = WithoutSlash(item.FileName);
    return item.IsBatchFile() ? ExtractFileNameNoExt(path) : QFileInfo(path).fileName();
}

// ---- Small actions ------------------------------------------------------------

void TFormMain::ActionHelpFileExecute()
{
    const QString name = LoadResString(SHelpFileName);
    // The program's folder, else the program's installed data folder.
    const QStringList places = {Localizer().ProgramFolder(),
                                GetShellFolderPath(CSIDL_COMMON_APPDATA, false) + QStringLiteral("/Tessaly")};
    for (const QString &place : places) {
        const QString path = place + u'/' + name;
        // An empty place would turn into "/" plus the name, a path at the root of the drive, so it
        // is skipped. isFile() also refuses a folder of that name. The first hit wins, so a help
        // file beside the program comes before the installed one.
        if (!place.isEmpty() && QFileInfo(path).isFile()) {
            ShellOpenDocument(path);
            return;
        }
    }
    qCInfo(lcApp) << "no help file" << name;
    Prompts().Message(this, FormatText(LoadResString(SHelpFileMissing), {name}), QString(), QMessageBox::Ok,
                      TPromptKind::Information);
}

void TFormMain::ActionAboutExecute()
{
    if (FormAbout)
        Prompts().ShowModal(*FormAbout);
}

void TFormMain::ActionBackExecute()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    // Goes up one level but never above the data folders: the data root itself stays put, and so
    // does any node whose parent is not a data folder.
    if (node && node != DataNode && node->parent() && IsDataNode(node->parent()))
        TreeViewMain->setCurrentItem(node->parent());
}

// ---- New folders and batches ------------------------------------------------------

void TFormMain::ActionNewFolderExecute()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node || !IsDataNode(node))
        return;
    // Read before the folder is made and the pane reloaded, so that the side which had the focus
    // when the command was given is the one that starts the rename.
    const bool treeFocus = TreeHasFocus();
    const QString folder = GetNodePath(node);
    QString made;
    try {
        made = CreateNewFolder(folder);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // The tree must take in the new folder first, because its node is looked up below and edited
    // in place.
    SyncFolderNode(folder, false);
    TDockedPane *pane = NodePane(TPaneNode::Data);
    if (pane)
        pane->Reload();
    node->setExpanded(true);
    QTreeWidgetItem *madeNode = FindFolderNode(GetDataFolder(), made, DataNode);
    // If the tree has the focus but the new node is not found, the rename falls to the file pane
    // instead.
    if (treeFocus && madeNode) {
        TreeViewMain->setCurrentItem(madeNode);
        TreeViewMain->editItem(madeNode);
    } else if (pane) {
        pane->SelectAndRename(made, false);
    }
}

void TFormMain::ActionNewBatchExecute(int batchType)
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node || !IsDataNode(node))
        return;
    QString made;
    try {
        made = CreateNewBatch(GetNodePath(node), batchType);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // Nothing was made, so there is no entry to select or rename.
        return;
    } catch (const std::exception &e) {
        // The text of a standard exception is plain bytes and is read as UTF-8. This handler must
        // stay behind the one for Exception, which carries its own message text.
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->SelectAndRename(made, true);
}

void TFormMain::ActionFullClimaticBatchExecute()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node || !IsDataNode(node))
        return;
    QString made;
    try {
        made = CreateFullClimaticBatch(GetNodePath(node));
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->SelectAndRename(made, true);
}

// ---- Edit commands -------------------------------------------------------------

void TFormMain::ActionRenameFolderFileExecute()
{
    // With the focus in the tree but no current node nothing happens; the command does not go on
    // to the pane's selection.
    if (TreeHasFocus()) {
        if (QTreeWidgetItem *node = TreeViewMain->currentItem())
            TreeViewMain->editItem(node);
    } else if (TDockedPane *pane = NodePane(TPaneNode::Data)) {
        pane->StartRename();
    }
}

void TFormMain::ActionCopyFolderFileExecute()
{
    if (TreeHasFocus())
        CopyFolderToClipboard();
    else if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->CopySelection(false);
    ClipboardChanged();
}

void TFormMain::ActionCutFolderFileExecute()
{
    // The pane uses one method for both commands: true marks the set as cut, false in
    // ActionCopyFolderFileExecute as copied.
    if (TreeHasFocus())
        CutFolderToClipboard();
    else if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->CopySelection(true);
    ClipboardChanged();
}

void TFormMain::ActionPasteFolderFileExecute()
{
    if (TreeHasFocus())
        PasteIntoFolder();
    else
        PasteIntoFilePane();
}

void TFormMain::ActionSelectAllExecute()
{
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->SelectAll();
}

// Asks first, then deletes on the thread. The watchers stop before the question, so every way out
// from there on must call showAgain: a refusal, an empty selection, an exception, a run that did
// not start, and the finish handler of one that did.
void TFormMain::ActionDeleteFolderFileExecute()
{
    // Must come before the watchers are stopped. A second delete during a running operation would
    // otherwise return with them off, or start them while files are still being removed.
    if (FileOperationRunning())
        return;
    StopFolderWatchers();
    // Whatever is answered, the selected folder is shown and watched again.
    const auto showAgain = [this] {
        // Selecting the folder again is what restarts the watching. When the current node is not a
        // data folder there is nothing to restart.
        if (QTreeWidgetItem *selected = TreeViewMain->currentItem(); selected && IsDataNode(selected))
            SelectDataFolder(selected);
    };
    try {
        if (TreeHasFocus()) {
            QTreeWidgetItem *node = FocusedFolderNode();
            // The data root itself is never deleted, only folders below it.
            if (!node || !IsDataNode(node) || node == DataNode) {
                showAgain();
                return;
            }
            const QString question = FormatText(LoadResString(SConfirmRemoveFolder), {node->text(0)});
            if (Prompts().Message(this, question, QString(), QMessageBox::Yes | QMessageBox::No,
                                  TPromptKind::Question) != QMessageBox::Yes) {
                showAgain();
                return;
            }
            const QString folder = GetNodePath(node);
            std::vector<TTreeStep> steps;
            // A folder that has already vanished from the disk adds no step, yet the operation
            // still runs with an empty list, so that its finish handler takes the node out of the
            // tree.
            if (QFileInfo::exists(folder))
                steps.push_back({TTreeStep::Delete, WithoutSlash(folder), QString()});
            // The handler runs after this method has returned, so it captures the path and looks
            // the node up again; a node pointer could be stale by then.
            const bool started = RunTreeOperation(std::move(steps), [this, folder, showAgain](const TTreeOperation &op) {
                // The deleted folder's parent becomes the selected node.
                if (QTreeWidgetItem *gone = FindFolderNode(GetDataFolder(), folder, DataNode))
                    if (QTreeWidgetItem *parent = gone->parent())
                        TreeViewMain->setCurrentItem(parent);
                // The current node is now the parent, so syncing it compares its children with
                // what is left on the disk. This also runs after a delete that failed part of the
                // way.
                if (QTreeWidgetItem *selected = TreeViewMain->currentItem(); selected && IsDataNode(selected))
                    SyncFolderNode(GetNodePath(selected), false);
                showAgain();
                // Shown last, when the tree is in order and the watchers run again, so that
                // nothing waits for the message to be closed.
                if (!op.ErrorMessage().isEmpty())
                    ShowError(op.ErrorMessage());
            });
            // When the start is refused the finish handler is never called, so the cleanup has to
            // happen here.
            if (!started)
                showAgain();
            return;
        }
        TDockedPane *pane = NodePane(TPaneNode::Data);
        TFileList selected;
        if (pane)
            pane->SelectedFiles(selected);
        if (selected.Count() == 0) {
            showAgain();
            return;
        }
        QString question;
        // One entry is named in the question, with a wording of its own for a folder; several are
        // only counted, so three selected files ask about "3" items.
        if (selected.Count() == 1) {
            const TFileItem &item = *selected.GetItem(0);
            question = FormatText(LoadResString(item.FileType == FileTypes::Folder ? SConfirmRemoveFolder
                                                                                   : SConfirmDeleteFile),
                                  {EntryCaption(item)});
        } else {
            question = FormatText(LoadResString(SConfirmDeleteItems), {selected.Count()});
        }
        if (Prompts().Message(this, question, QString(), QMessageBox::Yes | QMessageBox::No,
                              TPromptKind::Question) != QMessageBox::Yes) {
            showAgain();
            return;
        }
        std::vector<TTreeStep> steps;
        for (int i = 0; i < selected.Count(); ++i)
            steps.push_back({TTreeStep::Delete, WithoutSlash(selected.GetItem(i)->FileName), QString()});
        // The pane may be destroyed while the thread works; QPointer then turns null and the
        // handler skips it.
        QPointer<TDockedPane> target = pane;
        const bool started = RunTreeOperation(std::move(steps), [this, target, showAgain](const TTreeOperation &op) {
            // The selection goes before the folder is synced, so that it no longer refers to
            // entries that have been deleted.
            if (target)
                target->ClearSelection();
            if (QTreeWidgetItem *node = TreeViewMain->currentItem(); node && IsDataNode(node))
                SyncFolderNode(GetNodePath(node), false);
            showAgain();
            if (!op.ErrorMessage().isEmpty())
                ShowError(op.ErrorMessage());
        });
        if (!started)
            showAgain();
    } catch (...) {
        // Without this an exception thrown after StopFolderWatchers() would leave the folder
        // unwatched. It is passed on unchanged.
        showAgain();
        throw;
    }
}

void TFormMain::ActionImportExecute()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    // A running operation is checked before the file dialog opens, since RunTreeOperation would
    // refuse the chosen files anyway.
    if (!node || !IsDataNode(node) || FileOperationRunning())
        return;
    const QStringList files = Prompts().OpenFileNames(this, LoadResString(SImportCopyTitle), QString(),
                                                      LoadResString(SAllFilesFilter));
    if (files.isEmpty())
        return;
    const QString folder = GetNodePath(node);
    std::vector<TTreeStep> steps;
    // The name is simply appended, so GetNodePath must return a path that ends in a slash:
    // "D:/in/a.txt" imported into "C:/Data/" becomes "C:/Data/a.txt".
    for (const QString &file : files)
        steps.push_back({TTreeStep::Copy, file, folder + QFileInfo(file).fileName()});
    // The watcher of the folder lists what arrives.
    RunTreeOperation(std::move(steps), [this](const TTreeOperation &op) {
        if (!op.ErrorMessage().isEmpty())
            ShowError(op.ErrorMessage());
    });
}

// ---- Copies and moves ---------------------------------------------------------------

bool TFormMain::RunTreeOperation(std::vector<TTreeStep> steps,
                                 std::function<void(const TTreeOperation &)> finished)
{
    // One operation runs at a time. On false the finish handler will never be called, so a caller
    // that stopped the watchers has to restore them itself. The steps it moved in are gone in
    // either case.
    if (FOperation)
        return false;
    auto *operation = new TTreeOperation(std::move(steps), FormPleaseWait, [this](bool on) { SetPleaseWait(on); },
                                         this);
    // Set before Start(), so that a run which ends at once clears the pointer. Set afterwards, it
    // would stay behind and block every later operation.
    FOperation = operation;
    operation->OnFinished = [this, finished = std::move(finished)](const TTreeOperation &op) {
        // Cleared before the handler is called, so that the handler no longer sees an operation
        // running and may start another one.
        FOperation = nullptr;
        if (!op.ErrorMessage().isEmpty())
            qCInfo(lcApp) << "file operation ended early:" << op.ErrorMessage();
        finished(op);
        // Comes after the handler, because that may change the selection on which the states of
        // the actions depend.
        ScheduleUpdateActions();
    };
    operation->Start();
    return true;
}

void TFormMain::TransferFiles(const QStringList &files, const QStringList &names, const QString &folder,
                              Qt::DropAction effect)
{
    // TransferFilesInto appends names directly to the folder, so it needs forward slashes and one
    // at the end: "C:\Data\In" becomes "C:/Data/In/".
    TransferFilesInto(FolderSlash(folder), files, names, effect, false);
}

// Turns a paste or drop into steps and runs them. The inner finish is called exactly once on every
// path past the first check: by the operation when it ends, or directly when there is nothing to
// run. The folder must already end in a slash.
void TFormMain::TransferFilesInto(const QString &folder, const QStringList &files, const QStringList &names,
                                  Qt::DropAction effect, bool recurse)
{
    if (FileOperationRunning())
        return;
    StopFolderWatchers();
    std::vector<TTreeStep> steps;
    try {
        for (int i = 0; i < files.size(); ++i) {
            const QString &file = files[i];
            // A name another program gave its file is used only as a plain
            // file name: no folders, nothing that climbs out.
            QString name = i < names.size() ? names[i] : QString();
            // The names run parallel to the files but may be fewer. A missing, empty or refused
            // name falls back to the file's own name in its source folder.
            if (name.isEmpty() || !IsPlainRelativeName(name, false))
                name = QFileInfo(file).fileName();
            QString target = folder + name;
            if (effect == Qt::MoveAction) {
                // Moving a file onto itself is no work and gets no step. An effect that is neither
                // move nor copy adds none either, and the list stays empty.
                if (target != file)
                    steps.push_back({TTreeStep::Move, file, target});
            } else if (effect == Qt::CopyAction) {
                if (target == file) {
                    // Copying into the same folder needs a new name. A folder is handed over with
                    // a trailing slash, which the result loses again because the steps carry paths
                    // without one.
                    target = MakeCopyName(QFileInfo(file).isDir() ? file + u'/' : file);
                    target = WithoutSlash(target);
                }
                steps.push_back({TTreeStep::Copy, file, target});
            }
        }
    } catch (const Exception &e) {
        // The steps collected before the exception are kept and still run below; with none
        // collected, finish is called directly.
        ShowError(e.Message());
    }
    // Captures copies, since it usually runs after this method has returned. A null operation
    // means nothing was run. After a failed move the clipboard keeps its set, so that the paste
    // can be repeated.
    const auto finish = [this, files, folder, effect, recurse](const TTreeOperation *op) {
        QStringList parents;
        // Each source folder is synced once: "C:/Data/A/1.x" and "C:/Data/A/2.x" both give
        // "C:/Data/A/".
        for (const QString &file : files)
            if (!parents.contains(FolderOfPath(file)))
                parents << FolderOfPath(file);
        for (const QString &parent : parents)
            SyncFolderNode(parent, recurse);
        // A cut set is pasted once.
        if (effect == Qt::MoveAction && (!op || op->ErrorMessage().isEmpty()))
            QGuiApplication::clipboard()->clear();
        SyncFolderNode(folder, recurse);
        if (TDockedPane *pane = NodePane(TPaneNode::Data))
            pane->Reload();
        TreeViewMain->SetDropHighlight(nullptr);
        // Selecting the folder again also starts the watchers that were stopped at the top, so
        // this must be reached even when nothing was transferred.
        if (QTreeWidgetItem *selected = TreeViewMain->currentItem(); selected && IsDataNode(selected))
            SelectDataFolder(selected);
        if (op && !op->ErrorMessage().isEmpty())
            ShowError(op->ErrorMessage());
    };
    // An empty list starts no thread. The lambda holds its own copy of finish, so the local one is
    // still good for the direct call after a refused start.
    if (steps.empty() || !RunTreeOperation(std::move(steps), [finish](const TTreeOperation &op) { finish(&op); }))
        finish(nullptr);
}

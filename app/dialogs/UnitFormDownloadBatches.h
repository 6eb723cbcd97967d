#pragma once
// "Select Data Folder": the folders under the storage's Data folder as a
// tree, in which the user picks a folder, makes a new one or renames one.
// One instance for the whole program (FormDownloadBatches()); main thread
// only.
//
//   TFormDownloadBatches &picker = *FormDownloadBatches();
//   picker.Prompt = LoadResString(SDownloadToFolder);
//   picker.InitialFolder = folder;             // selected when it has a node
//   if (Prompts().ShowModal(picker) == QDialog::Accepted)
//       target = picker.GetSelectedFolder();   // ends with '/'
//
// Folders made or renamed here are reported through OnFolderChanged, so the
// main window's folder tree follows them.
#include "platform/UnitResString.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr TResStringRec SSelectDataFolder{42000, "SSelectDataFolder", "Select Data Folder"};
inline constexpr TResStringRec SNewFolder{42001, "SNewFolder", "New Folder"};
inline constexpr TResStringRec SOK{42002, "SOK", "OK"};
// Prompts of the callers.
inline constexpr TResStringRec SSelectFolderToSearch{42003, "SSelectFolderToSearch", "Select folder to search in:"};
inline constexpr TResStringRec SDownloadToFolder{42004, "SDownloadToFolder",
                                                 "Download selected batches to the folder:"};
inline constexpr TResStringRec SSaveToFolder{42005, "SSaveToFolder", "Save selected batches to the folder:"};
inline constexpr TResStringRec SCannotCreateFolder{42006, "SCannotCreateFolder", "Unable to create the folder \"%1\"."};

class TFormDownloadBatches : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDownloadBatches(QWidget *parent = nullptr);
    ~TFormDownloadBatches() override;

    // Set by the caller before showing.
    QString Prompt;
    QString InitialFolder;
    // The folder the tree's root stands for; empty: the storage's Data folder.
    QString DataFolder;
    // A folder whose sub-folders changed here (made or renamed), and whether
    // its sub-folders should follow too; the main window syncs its tree.
    std::function<void(const QString &folder, bool recurse)> OnFolderChanged;

    // The selected node's folder, ending with '/'; empty without a selection.
    QString GetSelectedFolder() const;

    QLabel *LabelDownload;
    QTreeWidget *TreeViewDownload;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QPushButton *ButtonNewFolder;
    QAction *ActionOK;
    QAction *ActionNewFolder;
    QTreeWidgetItem *RootNode;

    QString Root() const;
    QString NodeFolder(const QTreeWidgetItem *node) const;
    // The node of a folder below `base` (which `node` stands for); null when
    // the tree has none.
    QTreeWidgetItem *FindFolderNodeIn(const QString &base, const QString &folder, QTreeWidgetItem *node) const;
    // Brings the children of the folder's node in step with the disk; with
    // recurse, every child too (further only below expanded children).
    void ListSubFolders(const QString &folder, bool recurse);
    void ActionOKUpdate();
    void ActionNewFolderExecute();
    // The end of a label edit: renames the folder on disk. False (message
    // shown, editing reopened) when that failed.
    bool TreeViewDownloadEdited(QTreeWidgetItem *node, const QString &text);
    // The showing's preparation (run by showEvent).
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FolderChanged(const QString &folder, bool recurse);
};

// The program's one folder picker (made at start-up), or null.
TFormDownloadBatches *FormDownloadBatches();

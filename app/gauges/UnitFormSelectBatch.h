#pragma once
// "Select Batch": the batch file a gauge sends its live readings into. The
// folders under the Data folder on the left, the entries of the selected
// folder on the right; new batch files of the kind the gauge needs (a
// single ".tsb" batch, or a climatic ".tse" file of eight batches), new
// folders, renames and deletes that keep gauge links right. OK only while a
// file of the wanted kind is selected. Main thread only.
//
//   picker.WantedFileType = FileTypes::SingleBatch;     // or ClimateBatch
//   picker.NewBatchType = category;                      // of a new standard batch
//   picker.CurrentFile = dataFolder + linkedName;       // the data folder alone: none
//   if (Prompts().ShowModal(picker) == QDialog::Accepted)
//       linkedName = picker.SelectedBatchName();         // relative to the data folder
#include "core/files/UnitFileList.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QAction;
class QMenu;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TFileListModel;

class TFormSelectBatch : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSelectBatch(QWidget *parent = nullptr);
    ~TFormSelectBatch() override;

    // Set by the caller before showing.
    std::uint8_t WantedFileType = FileTypes::SingleBatch;
    std::uint8_t NewBatchType = 3;
    QString CurrentFile;
    // The folder the tree's root stands for; empty: the storage's Data folder.
    QString DataFolder;

    TFileList Files; // the selected folder's entries, kept with its cache
    bool ListReady = false;

    QTreeWidget *TreeViewDownload;
    QTreeWidgetItem *RootNode;
    QTreeView *ListViewLocal;
    TFileListModel *Model;
    QPushButton *ButtonPopUp;
    QMenu *PopupMenuNew;
    QMenu *PopupMenuSelect;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QAction *ActionOK;
    QAction *ActionNewFolder;
    QAction *ActionNewBatch;
    QAction *ActionDelete;
    QAction *ActionRename;

    // The selected entry's path relative to the data folder ('/' between
    // folders), empty when nothing is selected.
    QString SelectedBatchName() const;

    QString Root() const;
    QString NodePath(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *FindFolderNode(const QString &path) const;
    QString SelectedFolder() const;
    void RefreshFolderNode(const QString &folder, bool deep);
    void RefreshList();
    // The first selected entry (index into Files), -1 when none.
    int SelectedIndex() const;
    void SelectEntry(const QString &path, bool edit);

    void ActionOKUpdate();
    void ActionNewBatchExecute();
    void ActionNewFolderExecute();
    void ActionDeleteExecute();
    void ActionRenameExecute();
    // Where the keyboard works, for Delete and Rename: the tree, the list,
    // or neither. Follows the focus; tests may set it.
    enum class TFocus { None, Tree, List };
    TFocus Focused() const;
    void SetFocused(TFocus focus);
    // The end of a folder node's label edit; false when refused.
    bool FolderNodeRenamed(QTreeWidgetItem *node, const QString &text);
    // The end of a list caption edit; false when refused.
    bool RenameEntry(int row, const QString &text);
    void ListDoubleClicked();
    void FormShow();

    // A new single batch file as a gauge's linked batch starts it.
    static void WriteNewStandardBatch(const QString &path, std::uint8_t batchType);
    // A new climatic file with its eight batches (RH ... SH).
    static bool WriteNewClimateBatch(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateActions();
    TFocus FFocused = TFocus::None;
    bool FEditingCaption = false;
};

// The program's one instance (the first one made), or null.
TFormSelectBatch *FormSelectBatch();

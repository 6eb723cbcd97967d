#pragma once
// The file pane: the entries of one data folder (or the results of a batch
// search) over a TFileList with the folder's cache, above a preview of the
// selection. It keeps its listing in step with the disk: the main window's
// folder watcher sets ReloadPending, and the pane reloads on its timer.
#include "core/files/UnitFileList.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;
class QHeaderView;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QTreeView;
class QTreeWidgetItem;
class TFileListModel;
class TFormMain;
class TFormViewBatch;
class TFormViewDocument;
class TFormViewImage;

class TFormLocal : public QWidget
{
    Q_OBJECT
public:
    explicit TFormLocal(QWidget *parent = nullptr);
    ~TFormLocal() override;

    TFormMain *MainForm = nullptr;

    TFileList FileList;
    TFileList SearchResults;
    QString Folder; // with a trailing '/'
    bool Ready = false;
    bool SearchMode = false;
    bool ReloadPending = false;

    QWidget *PanelSearch;
    QLineEdit *EditSearch; // stands in until the batch search exists
    QWidget *PanelLocalTop;
    QHeaderView *HeaderControlLocal; // office view: "Name" and "Modified"
    QTreeView *ListViewLocal;
    QSplitter *SplitterTopMain;
    QWidget *PanelPreview;
    QTimer *TimerSearchUpdate;
    QFrame *BevelFindOffice2003;
    QFrame *BevelFindNonOffice2003;
    TFileListModel *Model;

    // Preview forms; the pane docks one at a time.
    TFormViewBatch *FormViewBatch;
    TFormViewImage *FormViewImage;
    TFormViewDocument *FormViewPDF;
    TFormViewDocument *FormViewOle;

    void ReloadFileList();
    void UpdatePreview();
    void ClearFileList();
    void SelectFile(const QString &path);
    void ClearSelection();
    void SelectAllFiles();
    QTreeWidgetItem *SelectedFolderNode() const;
    void GetSelectedFiles(TFileList &list);
    int SelectedBatchFileCount() const;
    int SelectedLinearBatchCount() const;
    int SelectedMultiBatchCount() const;
    int SelectedNonStandardUnitCount();
    QList<int> SelectedRows() const;
    void SetSearchMode(bool on);
    // The form docked in the preview panel, or null.
    QWidget *PreviewForm() const { return FPreview; }

    // The main window's actions offered on the list's context menu.
    QMenu *PopupMenuLocal;
    // The selected entries on the clipboard, to be copied or (cut) moved
    // when pasted; false when nothing is selected.
    bool CopySelectionToClipboard(bool cut);

    // Renames entry `row` to `text` as typed (batch files without their
    // extension). False when nothing changed or the rename failed (the
    // message was shown and editing reopened).
    bool RenameEntry(int row, const QString &text);
    // Starts editing the name of the current entry (the Rename action).
    void StartRename();
    void OpenEntry(int row); // double click

    // Views and sorting.
    void ApplyViewStyle();
    void UpdateFindBevels();
    void SortBy(int method);
    void UpdateSortImages();
    int GetSortMethod();
    void SetSortMethod(int value);
    int GetSortDirection();
    void SetSortDirection(int value);
    void SaveColumnWidths();
    void LoadColumnWidths();
    void LayoutPanels();
    bool OfficeView() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void TimerSearchUpdateTimer();
    void ColumnClicked(int section);
    void SplitterTopMainMoved();
    void ShowPreviewForm(QWidget *form);
    void ScheduleCacheSave();
    TFileItem *Entry(int row) const;

    QPointer<QWidget> FPreview;
    bool FCacheSaveQueued = false;
    bool FLayingOut = false;
};

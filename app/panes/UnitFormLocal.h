#pragma once
// The file pane: the entries of one data folder (or the results of a batch
// search) over a TFileList with the folder's cache, above a preview of the
// selection. It keeps its listing in step with the disk: the main window's
// folder watcher tells it of a change (FolderChanged sets ReloadPending),
// and the pane reloads on its timer.
//
// A docked pane (app/shell/UnitDockedPane.h): the window shows it a folder,
// tells it of changes and asks for its selection only through TDockedPane's
// verbs; the pane reaches the window through its host and its signals.
#include "app/panes/UnitListViewLocal.h"
#include "app/panes/UnitPreviewLoader.h"
#include "app/panes/UnitSearchResultCheck.h"
#include "app/shell/UnitDockedPane.h"
#include "app/viewer/UnitPreviewForm.h"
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
class TBatchSearchRunner;
class TFileListModel;
class TFormViewBatch;
class TFormViewOle;
class TFormViewPDF;
class TFormViewImage;
class TPanelSearch;

class TFormLocal : public TDockedPane
{
    Q_OBJECT
public:
    explicit TFormLocal(QWidget *parent = nullptr);
    ~TFormLocal() override;

    TFileList FileList;
    TFileList SearchResults;
    bool Ready = false;
    // The folder listed, with a trailing '/' ('' before the first); set
    // through ShowFolder.
    QString Folder() const { return FFolder; }
    bool SearchMode() const { return FSearchMode; }
    // A reload was asked for (folder watcher, search results) and waits for the timer.
    bool ReloadPending() const { return FReloadPending || !FFoundResults.empty() || FResultCheck != nullptr; }

    // ---- The docked pane's verbs ----
    void ShowFolder(const QString &folder) override;
    void SetSearchMode(bool on) override;
    void Reload() override { ReloadFileList(); }
    void FolderChanged(const QString &folder) override;
    // The views copy the shown batches again (the analysis mode changed).
    void RefreshView() override;
    void SettingsChanged() override;
    bool BrowsePanelsVisible() const override;
    void SetBrowsePanelsVisible(bool visible, bool find) override;
    void SetFindPanelVisible(bool visible) override;
    void SetContextActions(const QList<QAction *> &actions) override;
    int ListHeaderHeight() const override;
    bool HasSelectionFocus() const override;
    TPaneSelection Selection() const override;
    void SelectAndRename(const QString &path, bool focus) override;
    void SelectedFiles(TFileList &list) override { GetSelectedFiles(list); }
    QString SelectedFolder() const override;
    bool CopySelection(bool cut) override { return CopySelectionToClipboard(cut); }
    QString PasteFolder() const override { return FSearchMode ? QString() : FFolder; }
    QString SearchFolder() const override { return FSearchMode ? CombineFolder() : QString(); }
    void StartRename() override;
    void SelectAll() override { SelectAllFiles(); }
    // The toolbar's Print, PDF, RTF and Mail are the report preview's.
    QAction *PaneAction(TPaneAction role) const override;
    // The report preview's outputs (null: none) offered as the pane's.
    void SetReportActions(QAction *print, QAction *pdf, QAction *rtf, QAction *mail);

    TPanelSearch *PanelSearch;
    QWidget *PanelLocalTop;
    QHeaderView *HeaderControlLocal; // office view: "Name" and "Modified"
    TListViewLocal *ListViewLocal;
    QSplitter *SplitterTopMain;
    QWidget *PanelPreview;
    QTimer *TimerSearchUpdate;
    QFrame *BevelFindOffice2003;
    QFrame *BevelFindNonOffice2003;
    TFileListModel *Model;

    // Preview forms; the pane docks one at a time.
    TFormViewBatch *FormViewBatch;
    TFormViewImage *FormViewImage;
    TFormViewPDF *FormViewPDF;
    TFormViewOle *FormViewOle;

    void ReloadFileList();
    // Shows the selection in the preview. Up to PreviewReadLimit batch
    // files are read at once; more are read on the loader's thread and
    // shown when read (PreviewLoaded).
    void UpdatePreview();
    static constexpr int PreviewReadLimit = 16;
    // Whether the preview waits for files being read.
    bool PreviewLoading() const { return FPreviewLoader->Generation() != FShownGeneration; }
    void ClearFileList();
    void SelectFile(const QString &path) override;
    void ClearSelection() override;
    void SelectAllFiles();
    void GetSelectedFiles(TFileList &list);
    int SelectedBatchFileCount() const;
    int SelectedLinearBatchCount() const;
    int SelectedMultiBatchCount() const;
    int SelectedNonStandardUnitCount();
    QList<int> SelectedRows() const;
    // The form docked in the preview panel, or null.
    TPreviewForm *PreviewForm() const { return FPreview; }

    // The main window's actions offered on the list's context menu.
    QMenu *PopupMenuLocal;
    // The selected entries on the clipboard, to be copied or (cut) moved
    // when pasted; false when nothing is selected.
    bool CopySelectionToClipboard(bool cut);

    // ---- Combine and clear ----
    void CombineSelectedBatches(bool linear) override;
    void ClearSelectedMeasurements() override;
    // Where a combination is written: the listed folder.
    QString CombineFolder() const;

    // ---- Drag and drop ----
    // Folder (trailing '/') of the first file of a drag that entered the list.
    QString DragSourceFolder;
    // Entry drawn as the drop target; -1 none.
    int DropHighlightIndex() const { return ListViewLocal->DropHighlightRow(); }
    void DropFileTargetLocalEnter(const QStringList &files);
    void DropFileTargetLocalLeave();
    // The effect of dropping `files` at a list viewport point; `scroll` asks
    // the list to scroll (near its top or bottom edge).
    Qt::DropAction DropFileTargetLocalGetDropEffect(const QStringList &files, Qt::KeyboardModifiers keys,
                                                    const QPoint &pos, Qt::DropActions offered, bool &scroll);
    void DropFileTargetLocalDrop(const QStringList &files, const QPoint &pos, Qt::DropAction effect,
                                 const QStringList &names = {});
    // Copies or moves `files` into the folder entry at `index`, else into
    // the listed folder, through the window (on a thread, watchers stopped).
    void DropFiles(int index, Qt::DropAction effect, const QStringList &files, const QStringList &names = {});
    // The selected entries' paths (no trailing '/'), in list order.
    QStringList SelectedPaths() const;
    // Drags the selected entries out (runs until the drop ends).
    void StartFilesDrag();

    // Renames entry `row` to `text` as typed (batch files without their
    // extension). False when nothing changed or the rename failed (the
    // message was shown and editing reopened).
    bool RenameEntry(int row, const QString &text);
    void OpenEntry(int row); // double click

    // The batch search (search mode shows its results, with their folder).
    void ActionFindNowExecute();
    void ActionStopExecute();
    bool SearchRunning() const;
    void SpeedButtonSelectFolderClick();
    // Reads again the shown and the selected results that changed on disk.
    void RefreshChangedFiles();
    // The search runs (tests wait on it).
    TBatchSearchRunner &SearchThread() const { return *FSearchThread; }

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

Q_SIGNALS:
    // A large selection's files were read and are shown.
    void PreviewLoaded();

protected:
    void HostChanged() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QAction> FReportActions[4];
    void ConnectListDragAndDrop();
    void TimerSearchUpdateTimer();
    void ColumnClicked(int section);
    void SplitterTopMainMoved();
    void ShowPreviewForm(TPreviewForm *form);
    void ShowBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, int single, int multi,
                        const QStringList &unreadable, bool climate);
    void PreviewFilesLoaded(TPreviewLoader::TResult &result);
    QList<TPreviewForm *> PreviewForms() const;
    // A preview wrote a batch file: its entry takes what was written.
    void PreviewSavedBatchFile(const TBatchFile &file);
    void ScheduleCacheSave();
    TFileItem *Entry(int row) const;
    void SetupSearchPanel();
    void SearchFoundFile(const TFileItem &item);
    void SearchFinished();
    // The results that came since the last showing, each put in its sorted
    // place, a slice at a time.
    void QueueFoundResults(int delay);
    void ShowFoundResults();
    // Once a search has ended and all it found is shown: the rows checked
    // against the disk on a thread, vanished files taken out, changed ones
    // shown as they are now.
    void CheckFoundResults();
    void FoundResultsChecked(std::vector<TSearchResultCheck::TChange> &changes);
    void DropResultCheck();
    // Columns as wide as the rows on screen need, never narrower than set.
    void FitColumnWidths();
    QString StorageRelative(const QString &folder) const;

    QString FFolder;
    bool FSearchMode = false;
    bool FReloadPending = false;
    // Search results waiting to be shown, and the wait before the next showing.
    std::vector<std::unique_ptr<TFileItem>> FFoundResults;
    bool FFoundShowingQueued = false;
    int FFoundPace = 0;
    QPointer<TPreviewForm> FPreview;
    bool FCacheSaveQueued = false;
    bool FLayingOut = false;
    std::uint64_t FShownGeneration = 0;
    // Stopped first, in the destructor: it delivers into the members above.
    std::unique_ptr<TPreviewLoader> FPreviewLoader;
    // Last, so they go first: the threads end before the lists they fill.
    std::unique_ptr<TSearchResultCheck> FResultCheck;
    std::unique_ptr<TBatchSearchRunner> FSearchThread;
};

#pragma once
// The contract between the main window and the panes it docks in its
// right-hand panel (file pane, gauge connection panels, dashboard, reports
// list, search): the window talks to a pane only through the verbs of
// TDockedPane, and a pane reaches the window only through IPaneHost and its
// own signals. So neither includes the other, a new pane plugs in without
// the window learning its widgets, and a pane can be driven in a test by a
// fake host (and the window by a fake pane).
//
//   class TFormDashboard : public TDockedPane {          // a pane
//       void Reload() override { ... Host()->GetDataFolder() ... }
//   };
//   main.SetNodePane(TPaneNode::Gauges, &dashboard);      // the program docks it
//
// Direction of calls, so that no change runs in a circle:
// - window -> pane: the verbs below. The window calls them when the tree's
//   selection, the disk (folder watchers), the settings or the layout change.
//   A verb never calls back into the window for the same change except
//   through the host's narrow services (sync a tree node, storage folders).
// - pane -> window: the signals below (the user did something in the pane
//   that the tree must follow). The window answers a signal by changing the
//   tree, never by calling the sending pane's verbs again.
//
// Every verb has a harmless default, so a pane overrides only what it shows.
// The window keeps its panes alive only through its own pointers (QPointer):
// panes it did not make are owned by the program and must be taken back
// (SetNodePane(node, nullptr)) before they go.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QMimeData;
class TBatchFile;
class TFileList;
class TThreadBatchSave;

// What a pane (or a form a pane docks, such as a preview) may ask of the
// main window. Deliberately narrow: no tree nodes, no widgets.
class IPaneHost
{
public:
    virtual ~IPaneHost() = default;

    // Storage folders, each with a trailing '/'.
    virtual QString GetStorageRoot() const = 0;
    virtual QString GetDataFolder() const = 0;
    virtual QString GetSettingsFolder() const = 0;
    virtual QString GetReportsFolder() const = 0;
    virtual QString GetCustomReportsFolder() const = 0;

    // The one background batch saver (null while there is none).
    virtual TThreadBatchSave *BatchSaver() const = 0;
    // Shows (posted, so the caller returns at once) or closes the
    // please-wait window; a thread started after On may end before it shows.
    virtual void SetPleaseWait(bool on) = 0;

    // The browsing layout: the tree and the file list with their splitters,
    // hidden while the batch viewer fills the window.
    virtual bool BrowsePanelsVisible() const = 0;
    virtual void SetBrowsePanelsVisible(bool visible) = 0;

    // Whether the navigation tree has a node selected (before the first
    // selection a pane has nothing to list).
    virtual bool TreeHasSelection() const = 0;
    // Brings the tree's node of `folder` in step with the disk, one level;
    // nothing when the folder has no node. With `onlyWhenBare` a node that
    // already shows children is left to the folder watchers.
    virtual void SyncTreeFolder(const QString &folder, bool onlyWhenBare) = 0;
    // Stops the two folder watchers (before a pane moves many files) and
    // starts them again on the selected folder, which is listed again.
    virtual void StopFolderWatchers() = 0;
    virtual void RestartFolderWatchers() = 0;

    // The report sample batch and the standard report templates; the
    // reports list changes the standard reports' files and has the list
    // read again from their folder.
    virtual TBatchFile &ReportSampleBatch() = 0;
    virtual const TFileList &StandardReports() const = 0;
    virtual TFileList &StandardReports()
    {
        return const_cast<TFileList &>(static_cast<const IPaneHost &>(*this).StandardReports());
    }
    virtual QString GetBarReportsFolder() const { return QString(); }
    virtual void LoadBarReports() {}

    // The key (GaugeID) of the gauge whose node is selected, -1 when none.
    virtual std::int32_t SelectedGaugeKey() const = 0;

    // The window's Find toggle, which shows the file pane's search panel,
    // and its "Search" node, whose pane shows search results.
    virtual bool FindChecked() const { return false; }
    virtual void ToggleFind() {}
    virtual void SelectSearchNode() {}

    // Copies or moves `files` into `folder` (trailing '/') as a drop or a
    // paste does: on a thread, with the please-wait window and Cancel, the
    // folder watchers stopped meanwhile and always started again, the
    // tree's nodes and the docked pane brought in step afterwards. `names`
    // (one per file, may be empty) are names a drop brought along; one that
    // is not a plain file name is not used.
    virtual void TransferFiles(const QStringList &files, const QStringList &names, const QString &folder,
                               Qt::DropAction effect)
    {
        (void)files;
        (void)names;
        (void)folder;
        (void)effect;
    }

    // ---- What the gauge connection panels ask ----
    // The please-wait window's message and progress (below 0: no bar), and
    // what its Cancel does (empty: no Cancel button).
    virtual void SetPleaseWaitProgress(const QString &text, int percent)
    {
        (void)text;
        (void)percent;
    }
    virtual void SetPleaseWaitCancel(std::function<void()> cancel) { (void)cancel; }
    // A gauge's node takes an image of the tree's image list (the
    // selected-folder bar follows when the node is selected).
    virtual void SetGaugeNodeImage(std::int32_t key, int image)
    {
        (void)key;
        (void)image;
    }
    // A gauge's name changed: its node shows it.
    virtual void GaugeRenamed(std::int32_t key, const QString &name)
    {
        (void)key;
        (void)name;
    }
    // Shows a batch file (full path) in the file pane, its folder selected.
    virtual void ShowBatchFile(const QString &path) { (void)path; }
    // Closes open welcome-screen wizards (a gauge's error ends their transfer).
    virtual void CloseWelcomeScreenWizards() {}
    // A gauge's connection ended (its thread is gone): a welcome-screen
    // transfer that waits for that thread ends with a message.
    virtual void GaugeConnectionEnded() {}
};

// Actions of a pane that the window's toolbar (and menus) show while the
// pane's node is selected: the report outputs of the file pane's preview,
// the reports list's commands, the dashboard's connections.
enum class TPaneAction {
    Print,
    PDF,
    RTF,
    Mail,
    NewReport,
    DeleteReport,
    RenameReport,
    CopyReport,
    PasteReport,
    ConnectAll,
    DisconnectAll,
    ConnectGauge,
    DisconnectGauge,
    ClearWarning,
    Count
};

// What the window's actions need to know of a pane's selection, without
// copying it.
struct TPaneSelection
{
    int Entries = 0;
    int SingleBatchFiles = 0; // ".tsb"
    int MultiBatchFiles = 0;  // ".tsd" and ".tse"
    bool SearchResults = false; // search results are shown, not a folder
};

class TDockedPane : public QWidget
{
    Q_OBJECT
public:
    explicit TDockedPane(QWidget *parent = nullptr) : QWidget(parent) {}

    // The window hands itself over when it takes the pane; null when it
    // gives the pane back. A pane made before the window waits for it.
    void SetHost(IPaneHost *host);
    IPaneHost *Host() const { return FHost; }

    // ---- What the window tells the pane ----

    // Show this data folder (trailing '/') and list it now.
    virtual void ShowFolder(const QString &folder) { (void)folder; }
    // Search results are shown instead of a folder (the "Search" node);
    // told on every selection of the tree.
    virtual void SetSearchMode(bool on) { (void)on; }
    // Bring what is shown in step with the disk and the gauges now.
    virtual void Reload() {}
    // The folder watcher saw a change in the shown folder: reload when it
    // suits the pane (the file pane waits for its timer).
    virtual void FolderChanged(const QString &folder) { (void)folder; }
    // A folder (trailing '/') was renamed; paths below `from` now lie below `to`.
    virtual void FolderRenamed(const QString &from, const QString &to)
    {
        (void)from;
        (void)to;
    }
    // Docked and shown / hidden and taken out of the panel.
    virtual void PaneShown() {}
    virtual void PaneHidden() {}
    // A view toggle (combine, average, SSPC, date and time) or a gauge link
    // changed: redraw what shows batches.
    virtual void RefreshView() {}
    // The preferences changed: take the view settings again.
    virtual void SettingsChanged() {}

    // The browsing layout: the pane's own part of it (the file list and its
    // splitter; the search panel only with `find`).
    virtual bool BrowsePanelsVisible() const { return true; }
    virtual void SetBrowsePanelsVisible(bool visible, bool find)
    {
        (void)visible;
        (void)find;
    }
    // The Find toggle: show or hide the pane's search panel.
    virtual void SetFindPanelVisible(bool visible) { (void)visible; }
    // The window's actions for the pane's context menu; null for a separator.
    virtual void SetContextActions(const QList<QAction *> &actions) { (void)actions; }
    // Height of the pane's list header, so the tree's header lines up; 0 none.
    virtual int ListHeaderHeight() const { return 0; }
    // The pane's action for a role of the window's toolbar, or null.
    // PaneActionsChanged tells the window when the answers change.
    virtual QAction *PaneAction(TPaneAction role) const
    {
        (void)role;
        return nullptr;
    }

    // ---- What the window's file commands ask of the focused pane ----
    // The commands act on the tree's folder while the tree has the focus,
    // else on the docked pane's selection.

    // The pane's list (its selection) has the keyboard focus.
    virtual bool HasSelectionFocus() const { return false; }
    // Counts of the selection.
    virtual TPaneSelection Selection() const { return {}; }
    // Copies of the selected entries, in list order.
    virtual void SelectedFiles(TFileList &list) { (void)list; }
    // The folder (trailing '/') of the one selected entry when it is a
    // folder; empty otherwise.
    virtual QString SelectedFolder() const { return {}; }
    // The selection on the clipboard, to be moved (cut) or copied when
    // pasted; false when nothing is selected.
    virtual bool CopySelection(bool cut)
    {
        (void)cut;
        return false;
    }
    // The folder a paste into this pane goes to; empty when it takes none.
    virtual QString PasteFolder() const { return {}; }
    // Where the shown search results were searched for (absolute, with a
    // trailing "/"); empty when no search results are shown.
    virtual QString SearchFolder() const { return {}; }
    // Start editing the name of the current entry.
    virtual void StartRename() {}
    // Select the entry of a file (full path) of the shown folder.
    virtual void SelectFile(const QString &path) { (void)path; }
    virtual void SelectAll() {}
    // List the folder again, select the entry of `path` and start editing
    // its name (a file or folder the window just made); `focus` gives the
    // list the keyboard focus first.
    virtual void SelectAndRename(const QString &path, bool focus)
    {
        (void)path;
        (void)focus;
    }
    virtual void ClearSelection() {}
    // Combines the selected batch files into a new file (linear: one batch
    // of all rows; else side by side) and starts editing its name.
    virtual void CombineSelectedBatches(bool linear) { (void)linear; }
    // Clears the readings of the selected batch files (the window asked).
    virtual void ClearSelectedMeasurements() {}

Q_SIGNALS:
    // The pane's selection changed (the window's enabled actions follow).
    void SelectionChanged();
    // The user opened a folder in the pane: the tree selects its node.
    void FolderRequested(const QString &folder);
    // The pane made, moved or deleted files or folders in `folder`: the
    // tree brings the folder's node in step.
    void FilesChanged(const QString &folder);
    // The pane renamed a folder (trailing '/' on both): the tree renames the node.
    void PaneRenamedFolder(const QString &from, const QString &to);
    // The actions PaneAction answers with changed.
    void PaneActionsChanged();

protected:
    // Called after SetHost; a pane passes the host on to the forms it docks.
    virtual void HostChanged() {}

private:
    IPaneHost *FHost = nullptr;
};

#pragma once
// When each action of the main window is enabled: one table of rules over
// what the window sees (selected tree node, layout, focus, the file pane's
// selection, the clipboard, the selected gauge's panel). The window gathers
// a TActionContext and applies the result; the rules themselves know
// nothing of widgets, so a test can walk every case.
#include <QString>

#include <map>
#include <string>
#include <vector>

// What kind of tree node is selected.
enum class TNodeKind {
    None,       // no selection
    Root,       // the storage root
    Gauges,     // "My Gauges"
    Gauge,      // one gauge
    Reports,    // "Reports"
    Search,     // "Search"
    DataRoot,   // "Data"
    DataFolder, // a folder below "Data"
};

struct TActionContext
{
    TNodeKind Node = TNodeKind::None;
    bool Browsing = false;      // the tree and the file list are shown (not the viewer alone)
    bool TreeFocus = false;     // the navigation tree has the keyboard focus
    bool FileListFocus = false; // the file pane's list has the keyboard focus

    // The file pane (its selection stays while another node is shown).
    int SelectedEntries = 0;
    int SingleBatchFiles = 0; // selected ".tsb"
    int MultiBatchFiles = 0;  // selected ".tsd" and ".tse"
    bool SearchResultsShown = false;
    bool FileListShown = false; // the pane's upper half with the list

    // The clipboard holds files marked to be copied or moved.
    bool ClipboardHasFiles = false;

    // The selected gauge's connection panel.
    bool GaugeHasPanel = false;
    bool GaugeConnectable = false;
    bool GaugeHasThread = false;
    int GaugeConnectionStatus = 3; // 0 connecting, 1 connected, 2 disconnecting, 3 disconnected
    bool GaugeTransient = false;
    bool GaugeBatchesSelected = false; // at least one batch picked in the panel's list
    bool GaugeThreadDownloading = false; // the thread's current mode is download
    bool GaugeCanStoreWelcomeScreen = false;
    bool WelcomeScreenWizards = false; // the program has the welcome-screen wizards

    int BatchFiles() const { return SingleBatchFiles + MultiBatchFiles; }
    bool DataNodeSelected() const { return Node == TNodeKind::DataRoot || Node == TNodeKind::DataFolder; }
};

// Enabled state of every action the rules cover, by action name
// ("ActionDeleteFolderFile" ...). The language actions are not in it.
std::map<std::string, bool> EvaluateActionRules(const TActionContext &context);

// The names EvaluateActionRules covers, in table order.
const std::vector<std::string> &RuledActionNames();

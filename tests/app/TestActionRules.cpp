// The enabling rules of the main window's actions as one table: selected
// node kind, layout, focus, the file pane's selection, the clipboard and
// the selected gauge's panel, against the actions each case enables.
#include "app/shell/UnitActionRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ActionRulesTest {

using TNames = std::set<std::string>;

// Actions enabled whatever the window shows.
const TNames Always = {"ActionAddGauge", "ActionExit", "ActionAbout", "ActionHelpFile"};

// Expected as a block in the DataRoot and DataFolder cases while browsing, whichever control has
// the focus; the Search cases and the hidden browsing layout get none of it. A name added here
// changes the expectation of every case that joins the set.
const TNames NewActions = {"ActionNewFolder",
                           "ActionNewFolderMenu",
                           "ActionNew",
                           "ActionNewMiscellaneousBatch",
                           "ActionNewCoatingBatch",
                           "ActionNewProfileBatch",
                           "ActionNewThicknessBatch",
                           "ActionNewAppereanceBatch",
                           "ActionNewSurfaceCleanlinessBatch",
                           "ActionNewClimaticBatch",
                           "ActionNewAdhesionBatch",
                           "ActionNewDuctDepositBatch",
                           "ActionNewCoatingQCBatch",
                           "ActionFullClimaticBatch",
                           "ActionImportMobile",
                           "ActionImport"};

// Union of the parts. A name that stands in two parts is kept once, so overlapping sets do no
// harm.
TNames Join(std::initializer_list<TNames> parts)
{
    TNames all;
    for (const TNames &part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// Keeps the names whose rule came out true. A disabled action and a name that has no rule look the
// same here, so a misspelt expected name shows up as missing.
TNames Enabled(const TActionContext &c)
{
    TNames names;
    for (const auto &[name, enabled] : EvaluateActionRules(c))
        if (enabled)
            names.insert(name);
    return names;
}

// Sets node, layout and focus only; selection, clipboard and gauge fields keep what TActionContext
// starts with, and a case sets them afterwards. FileListShown follows browsing, so no case here
// has the list shown in the hidden layout.
TActionContext Context(TNodeKind node, bool browsing, bool treeFocus, bool listFocus)
{
    TActionContext c;
    c.Node = node;
    c.Browsing = browsing;
    c.TreeFocus = treeFocus;
    c.FileListFocus = listFocus;
    c.FileListShown = browsing;
    return c;
}

TEST(ActionRules, NodeKindSelectionAndFocusDecideWhatIsEnabled)
{
    const TNames browse = {"ActionPreferences", "ActionFind"};
    const TNames editFolder = {"ActionDeleteFolderFile", "ActionRenameFolderFile", "ActionCutFolderFile",
                               "ActionCopyFolderFile"};
    const TNames export_ = {"ActionExportTo", "ActionExportToExcel", "ActionExportToCsv"};
    const TNames oneBatch = {"ActionAverage", "ActionSSPC", "ActionDateAndTime", "ActionClearMeasurements"};
    const TNames combine = {"ActionCombineLinear", "ActionCreateCombineLinear"};

    struct TCase
    {
        // Only the pointer is kept, so the text must outlive the table; the cases pass string
        // literals.
        const char *What;
        TActionContext Context;
        TNames Expected;
    };
    std::vector<TCase> cases;
    // Takes the context by value: a block can go on changing its c after a call without altering
    // the cases already added.
    auto add = [&](const char *what, TActionContext c, TNames expected) {
        cases.push_back({what, c, std::move(expected)});
    };

    add("nothing selected, browsing", Context(TNodeKind::None, true, false, false), Join({Always, browse}));
    add("storage root", Context(TNodeKind::Root, true, true, false),
        Join({Always, browse, {"ActionChangeStorageDirectory"}}));
    add("My Gauges", Context(TNodeKind::Gauges, true, true, false), Join({Always, browse}));
    add("Reports", Context(TNodeKind::Reports, true, true, false), Join({Always, browse}));
    add("Search, tree focus", Context(TNodeKind::Search, true, true, false),
        Join({Always, browse, {"ActionSelectAll"}}));
    add("Data with tree focus: the Data folder itself is neither renamed nor deleted",
        Context(TNodeKind::DataRoot, true, true, false),
        Join({Always, browse, NewActions, {"ActionSelectAll", "ActionArchiveToZip", "ActionRestoreFromZip"}}));
    add("a folder with tree focus", Context(TNodeKind::DataFolder, true, true, false),
        Join({Always, browse, NewActions, editFolder,
              {"ActionSelectAll", "ActionBack", "ActionArchiveToZip", "ActionRestoreFromZip"}}));
    // Against the case before, losing the browsing layout drops Preferences, Find, the new
    // actions, Select All and Back. Edit and zip actions stay, since the tree still has the focus.
    add("a folder, browsing layout hidden (the viewer fills the window)",
        Context(TNodeKind::DataFolder, false, true, false),
        Join({Always, editFolder, {"ActionArchiveToZip", "ActionRestoreFromZip"}}));
    add("a folder, focus elsewhere (search box)", Context(TNodeKind::DataFolder, true, false, false),
        Join({Always, browse, NewActions, {"ActionSelectAll", "ActionBack"}}));

    {
        // One context is carried through this block, so each case inherits the fields set before
        // it, and the order of the steps matters. With nothing selected, restoring is possible but
        // archiving is not.
        TActionContext c = Context(TNodeKind::DataFolder, true, false, true);
        add("file list focused, nothing selected", c,
            Join({Always, browse, NewActions, {"ActionSelectAll", "ActionBack", "ActionRestoreFromZip"}}));
        c.SelectedEntries = 1;
        c.SingleBatchFiles = 1;
        add("file list focused, one .tsb", c,
            Join({Always, browse, NewActions, editFolder, export_, oneBatch,
                  {"ActionSelectAll", "ActionBack", "ActionArchiveToZip", "ActionRestoreFromZip"}}));
        // The second .tsb brings in the combine actions and, in this case alone,
        // ActionCreateCombineColumns.
        c.SelectedEntries = 2;
        c.SingleBatchFiles = 2;
        add("file list focused, two .tsb", c,
            Join({Always, browse, NewActions, editFolder, export_, oneBatch, combine,
                  {"ActionCreateCombineColumns", "ActionSelectAll", "ActionBack", "ActionArchiveToZip",
                   "ActionRestoreFromZip"}}));
        // The single-batch count has to go back to 0, or the entry would count as both kinds. One
        // .tsd is enough for the linear combine actions, where .tsb files are tested with two, but
        // it does not enable combining columns.
        c.SelectedEntries = 1;
        c.SingleBatchFiles = 0;
        c.MultiBatchFiles = 1;
        add("file list focused, one .tsd", c,
            Join({Always, browse, NewActions, editFolder, export_, oneBatch, combine,
                  {"ActionSelectAll", "ActionBack", "ActionArchiveToZip", "ActionRestoreFromZip"}}));
        // SelectedEntries stays 1 while both batch counts are 0, which is how a folder entry is
        // expressed. Edit and archive remain; export, batch and combine actions go.
        c.MultiBatchFiles = 0;
        add("file list focused, one folder entry", c,
            Join({Always, browse, NewActions, editFolder,
                  {"ActionSelectAll", "ActionBack", "ActionArchiveToZip", "ActionRestoreFromZip"}}));
        c.ClipboardHasFiles = true;
        add("with files on the clipboard", c,
            Join({Always, browse, NewActions, editFolder,
                  {"ActionPasteFolderFile", "ActionSelectAll", "ActionBack", "ActionArchiveToZip",
                   "ActionRestoreFromZip"}}));
    }
    {
        TActionContext c = Context(TNodeKind::Search, true, false, true);
        c.SearchResultsShown = true;
        c.ClipboardHasFiles = true;
        c.SelectedEntries = 1;
        c.SingleBatchFiles = 1;
        add("search results focused, one .tsb, files on the clipboard: no paste, no restore", c,
            Join({Always, browse, editFolder, export_, oneBatch, {"ActionSelectAll", "ActionArchiveToZip"}}));
    }
    {
        // Same selection as the one .tsb case above but with the focus in the tree: the export
        // actions go while the oneBatch set stays, so those follow the selection and not the
        // list's focus.
        TActionContext c = Context(TNodeKind::DataFolder, true, true, false);
        c.ClipboardHasFiles = true;
        c.SelectedEntries = 1;
        c.SingleBatchFiles = 1;
        add("tree focus with a .tsb selected in the pane: no export", c,
            Join({Always, browse, NewActions, editFolder, oneBatch,
                  {"ActionPasteFolderFile", "ActionSelectAll", "ActionBack", "ActionArchiveToZip",
                   "ActionRestoreFromZip"}}));
    }
    {
        TActionContext c = Context(TNodeKind::Gauge, true, true, false);
        add("a gauge without a panel", c, Join({Always, browse, {"ActionRemoveGauge"}}));
        c.GaugeTransient = true;
        add("the handheld's transient gauge", c, Join({Always, browse}));
        // Undone before the next steps, because a transient gauge would lose ActionRemoveGauge in
        // the cases that follow.
        c.GaugeTransient = false;
        c.GaugeHasPanel = true;
        c.GaugeConnectable = true;
        add("an idle connectable gauge", c, Join({Always, browse, {"ActionRemoveGauge", "ActionConnect"}}));
        // With a thread present, Connect gives way to Disconnect. The status values used below are
        // 0 connecting, 1 connected and 2 disconnecting; at 2 neither action is offered.
        c.GaugeHasThread = true;
        c.GaugeConnectionStatus = 0;
        add("connecting", c, Join({Always, browse, {"ActionRemoveGauge", "ActionDisconnect"}}));
        c.GaugeConnectionStatus = 2;
        add("disconnecting", c, Join({Always, browse, {"ActionRemoveGauge"}}));
        c.GaugeConnectionStatus = 1;
        c.GaugeBatchesSelected = true;
        add("connected with batches picked, live readings", c,
            Join({Always, browse, {"ActionRemoveGauge", "ActionDisconnect", "ActionDownload"}}));
        // Both gauge conditions for the welcome screen now hold, yet the expected set equals the
        // previous one: WelcomeScreenWizards is still unset and blocks the action.
        c.GaugeThreadDownloading = true;
        c.GaugeCanStoreWelcomeScreen = true;
        add("a welcome screen but no welcome-screen wizards in the program", c,
            Join({Always, browse, {"ActionRemoveGauge", "ActionDisconnect", "ActionDownload"}}));
        c.WelcomeScreenWizards = true;
        add("connected for download to a gauge with a welcome screen", c,
            Join({Always, browse,
                  {"ActionRemoveGauge", "ActionDisconnect", "ActionDownload", "ActionWelcomeScreen"}}));
        // Only Disconnect disappears; the thread and its status are unchanged, so Download and the
        // welcome screen stay enabled.
        c.GaugeConnectable = false;
        add("a gauge that cannot be reached is not disconnected by the window", c,
            Join({Always, browse, {"ActionRemoveGauge", "ActionDownload", "ActionWelcomeScreen"}}));
    }

    for (const TCase &c : cases) {
        const TNames got = Enabled(c.Context);
        // Compared in both directions, so an action enabled by mistake fails the case just as one
        // left out does.
        TNames missing, extra;
        for (const std::string &name : c.Expected)
            if (!got.count(name))
                missing.insert(name);
        for (const std::string &name : got)
            if (!c.Expected.count(name))
                extra.insert(name);
        // Names the differences only: "-ActionBack +ActionFind" means Back was expected but
        // disabled, and Find was enabled unexpectedly.
        std::string text;
        for (const std::string &name : missing)
            text += " -" + name;
        for (const std::string &name : extra)
            text += " +" + name;
        // EXPECT rather than ASSERT, so one run reports every failing case.
        EXPECT_TRUE(missing.empty() && extra.empty()) << c.What << ":" << text;
    }
}

TEST(ActionRules, EveryRuledActionIsNamedOnce)
{
    const std::vector<std::string> &names = RuledActionNames();
    // The set drops repeats: three names with one given twice leave two, and the sizes differ.
    const TNames unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    // An evaluation must return as many entries as there are names, disabled ones included. Only
    // the counts are compared here, not the names.
    EXPECT_EQ(EvaluateActionRules({}).size(), names.size());
}

} // namespace ActionRulesTest

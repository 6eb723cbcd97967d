/*
 * Turns a snapshot of the window's state into one enabled flag per action name. Each row of a
 * constant table pairs a list of names with a predicate; EvaluateActionRules runs the predicate
 * once per row and gives its answer to every name there. RuledActionNames walks the same table, so
 * a new row appears in both results without further code. The predicates read only the context
 * passed in and keep no state between calls.
 */
#include "app/shell/UnitActionRules.h"

namespace ActionRulesImpl {

using TRule = bool (*)(const TActionContext &);

struct TRuleRow
{
    // Both loops over a row stop at the null pointer, so it holds at most 11 names. The first row
    // is full: a twelfth name would leave no slot for the terminator, and the loops would run past
    // the array.
    const char *Names[12];
    // A plain function pointer, so a lambda in the table fits only while it captures nothing.
    TRule Holds;
};

bool DataBrowsing(const TActionContext &c)
{
    return c.DataNodeSelected() && c.Browsing;
}

bool FolderOrEntries(const TActionContext &c)
{
    // The Data root does not count: with the tree focused on it, delete, rename, cut and copy are
    // off. Entries left selected in a list without focus do not count either.
    return (c.TreeFocus && c.Node == TNodeKind::DataFolder) || (c.FileListFocus && c.SelectedEntries > 0);
}

bool AnyDataOrEntries(const TActionContext &c)
{
    return (c.TreeFocus && c.DataNodeSelected()) || (c.FileListFocus && c.SelectedEntries > 0);
}

bool DataOrFolderList(const TActionContext &c)
{
    // No entry has to be selected, because the target is the folder being listed; search results
    // are not one folder.
    return (c.TreeFocus && c.DataNodeSelected()) || (c.FileListFocus && !c.SearchResultsShown);
}

bool Always(const TActionContext &)
{
    return true;
}

// The rules in the order of the table users know from the manual.
const TRuleRow Rules[] = {
    {{"ActionNewFolder", "ActionNewFolderMenu", "ActionNew", "ActionNewMiscellaneousBatch", "ActionNewCoatingBatch",
      "ActionNewProfileBatch", "ActionNewThicknessBatch", "ActionNewAppereanceBatch",
      "ActionNewSurfaceCleanlinessBatch", "ActionNewClimaticBatch", "ActionNewAdhesionBatch", nullptr},
     DataBrowsing},
    {{"ActionNewDuctDepositBatch", "ActionNewCoatingQCBatch", "ActionFullClimaticBatch", "ActionImportMobile",
      nullptr},
     DataBrowsing},
    {{"ActionImport", nullptr}, DataBrowsing},
    {{"ActionDeleteFolderFile", "ActionRenameFolderFile", "ActionCutFolderFile", "ActionCopyFolderFile", nullptr},
     FolderOrEntries},
    {{"ActionPasteFolderFile", nullptr}, [](const TActionContext &c) { return c.ClipboardHasFiles && DataOrFolderList(c); }},
    {{"ActionSelectAll", nullptr},
     [](const TActionContext &c) { return (c.DataNodeSelected() || c.Node == TNodeKind::Search) && c.Browsing; }},
    {{"ActionBack", nullptr}, [](const TActionContext &c) { return c.Node == TNodeKind::DataFolder && c.Browsing; }},
    {{"ActionChangeStorageDirectory", nullptr}, [](const TActionContext &c) { return c.Node == TNodeKind::Root; }},
    {{"ActionPreferences", "ActionFind", nullptr}, [](const TActionContext &c) { return c.Browsing; }},
    {{"ActionExportTo", "ActionExportToExcel", "ActionExportToCsv", nullptr},
     [](const TActionContext &c) { return !c.TreeFocus && c.FileListShown && c.BatchFiles() >= 1; }},
    {{"ActionCombineLinear", "ActionCreateCombineLinear", nullptr},
     [](const TActionContext &c) { return c.SingleBatchFiles > 1 || c.MultiBatchFiles >= 1; }},
    {{"ActionCreateCombineColumns", nullptr}, [](const TActionContext &c) { return c.BatchFiles() > 1; }},
    {{"ActionAverage", "ActionSSPC", "ActionDateAndTime", "ActionClearMeasurements", nullptr},
     [](const TActionContext &c) { return c.BatchFiles() >= 1; }},
    {{"ActionArchiveToZip", nullptr}, AnyDataOrEntries},
    {{"ActionRestoreFromZip", nullptr}, DataOrFolderList},
    {{"ActionConnect", nullptr},
     [](const TActionContext &c) { return c.GaugeHasPanel && c.GaugeConnectable && !c.GaugeHasThread; }},
    {{"ActionDisconnect", nullptr},
     [](const TActionContext &c) {
         // Status 2 is already disconnecting. Status 0 passes, so an attempt that is still
         // connecting can be ended.
         return c.GaugeHasPanel && c.GaugeHasThread && c.GaugeConnectable && c.GaugeConnectionStatus != 2;
     }},
    {{"ActionRemoveGauge", nullptr}, [](const TActionContext &c) { return c.Node == TNodeKind::Gauge && !c.GaugeTransient; }},
    {{"ActionDownload", nullptr},
     [](const TActionContext &c) { return c.GaugeHasPanel && c.GaugeConnectionStatus == 1 && c.GaugeBatchesSelected; }},
    {{"ActionWelcomeScreen", nullptr},
     [](const TActionContext &c) {
         return c.GaugeHasPanel && c.GaugeConnectionStatus == 1 && c.GaugeHasThread && c.GaugeThreadDownloading &&
                c.GaugeCanStoreWelcomeScreen && c.WelcomeScreenWizards;
     }},
    {{"ActionAddGauge", "ActionExit", "ActionAbout", "ActionHelpFile", nullptr}, Always},
};

} // namespace ActionRulesImpl

std::map<std::string, bool> EvaluateActionRules(const TActionContext &context)
{
    std::map<std::string, bool> states;
    for (const ActionRulesImpl::TRuleRow &row : ActionRulesImpl::Rules) {
        const bool holds = row.Holds(context);
        // A name listed in two rows would take the later row's answer.
        for (const char *const *name = row.Names; *name; ++name)
            states[*name] = holds;
    }
    return states;
}

const std::vector<std::string> &RuledActionNames()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const ActionRulesImpl::TRuleRow &row : ActionRulesImpl::Rules)
            for (const char *const *name = row.Names; *name; ++name)
                all.emplace_back(*name);
        return all;
    }();
    return names;
}

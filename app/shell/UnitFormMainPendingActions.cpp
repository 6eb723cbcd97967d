// Actions of the table whose commands are built in units of their own by
// the work that brings them; until then they do nothing but say so in the
// log. Whoever builds one moves its execute out of this file.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitLogApp.h"

namespace FormMainPendingImpl {
void NotYet(const char *action)
{
    qCInfo(lcApp) << action << "is not built yet";
}
} // namespace FormMainPendingImpl

using FormMainPendingImpl::NotYet;

// Combine and clear of the file pane's selected batches.
void TFormMain::ActionCreateCombineLinearExecute(bool linear)
{
    NotYet(linear ? "ActionCreateCombineLinear" : "ActionCreateCombineColumns");
}
void TFormMain::ActionClearMeasurementsExecute() { NotYet("ActionClearMeasurements"); }

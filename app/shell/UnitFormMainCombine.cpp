// Combine and clear of the file pane's selected batch files: the window's
// actions ask what the window asks and hand the work to the docked pane.
#include "app/shell/UnitFormMain.h"

#include "app/commands/UnitCombineBatches.h"
#include "app/shell/UnitPrompts.h"
#include "platform/UnitFormat.h"

void TFormMain::ActionCreateCombineLinearExecute(bool linear)
{
    TDockedPane *pane = NodePane(TPaneNode::Data);
    if (!pane)
        return;
    setUpdatesEnabled(false);
    struct TUpdatesAgain
    {
        QWidget *W;
        ~TUpdatesAgain() { W->setUpdatesEnabled(true); }
    } again{this};
    pane->CombineSelectedBatches(linear);
}

void TFormMain::ActionClearMeasurementsExecute()
{
    TDockedPane *pane = NodePane(TPaneNode::Data);
    if (!pane)
        return;
    const TPaneSelection selection = pane->Selection();
    const int count = selection.SingleBatchFiles + selection.MultiBatchFiles;
    if (count == 0)
        return;
    const QString question = count == 1 ? LoadResString(SConfirmClearOne)
                                         : FormatText(LoadResString(SConfirmClearMany), {count});
    if (Prompts().Message(this, question, QString(), QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) !=
        QMessageBox::Yes)
        return;
    setUpdatesEnabled(false);
    struct TUpdatesAgain
    {
        QWidget *W;
        ~TUpdatesAgain() { W->setUpdatesEnabled(true); }
    } again{this};
    pane->ClearSelectedMeasurements();
}

// The main window's toolbar: one row of buttons built once, of which each
// kind of tree node shows its own set; captions that no longer fit are
// dropped from the folder buttons; images at the three sizes.
#include "app/shell/UnitFormMain.h"

#include "controls/themes/UnitThemeServices.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "app/shell/UnitActionTexts.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "app/gauges/UnitGaugePanelLink.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace FormMainToolbarImpl {

// Node sets of the toolbar.
enum : unsigned {
    // Each set is one bit, so that a row could belong to several, such as 1 | 8 = 9 for folders
    // and a single gauge. ShowToolSet tests the bits with &, and a row with 0 appears in no set.
    SetFolders = 1, // Data folders and Search
    SetReports = 2,
    SetGauges = 4, // "My Gauges"
    SetGauge = 8,  // one gauge
    SetRoot = 16,  // the storage root and any node of no set
};

constexpr int ButtonHeight = 30;
constexpr int SeparatorWidth = 8;

// The picture of a pane action's role, for actions that bring none.
int RoleImage(TPaneAction role)
{
    switch (role) {
    case TPaneAction::Print: return ToolImage::Print;
    case TPaneAction::PDF: return ToolImage::PDF;
    case TPaneAction::RTF: return ToolImage::RTF;
    case TPaneAction::Mail: return ToolImage::Mail;
    case TPaneAction::NewReport: return ToolImage::NewReport;
    case TPaneAction::DeleteReport: return ToolImage::Delete;
    case TPaneAction::RenameReport: return ToolImage::Rename;
    case TPaneAction::CopyReport: return ToolImage::Copy;
    case TPaneAction::PasteReport: return ToolImage::Paste;
    case TPaneAction::ConnectAll: return ToolImage::ConnectAll;
    case TPaneAction::DisconnectAll: return ToolImage::DisconnectAll;
    case TPaneAction::ConnectGauge: return ToolImage::Connect;
    case TPaneAction::DisconnectGauge: return ToolImage::Disconnect;
    case TPaneAction::ClearWarning: return ToolImage::ClearWarning;
    case TPaneAction::Count: break;
    }
    // Reached only for Count, which marks the end of the roles and has no picture.
    return -1;
}

// Gives the caption as it is drawn, for measuring. Doubled ampersands are first parked as a
// private-use character so that removing the mnemonic marks cannot hit them: "&Save && Close"
// loses its first mark and ends as "Save & Close".
QString PlainCaption(QString text)
{
    // "&&" stands for one '&'; a single '&' marks a mnemonic.
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(u'&');
    text.replace(QChar(0xE000), u'&');
    return text;
}

} // namespace FormMainToolbarImpl

using namespace FormMainToolbarImpl;

// A row either has an action of the window or borrows the one its button carries at present. The
// result is null while the pane offers no action for the role, and callers must expect that.
QAction *TFormMain::TToolRow::Action() const
{
    return Own ? Own : (Button ? Button->defaultAction() : nullptr);
}

// Works in three steps: the table of rows, then one widget for each row, then the panes' actions.
// Everything is left hidden until one of the Show...Tools methods picks a set.
void TFormMain::BuildToolbar()
{
    ToolBarMain->clear();
    // The rows hold plain pointers to the widgets of the last build, so they go together with the
    // bar's content.
    FToolRows.clear();
    const auto own = [this](QAction *action, unsigned sets) {
        TToolRow row;
        row.Own = action;
        row.Sets = sets;
        row.Separator = action->isSeparator();
        FToolRows.push_back(row);
    };
    // A pane's row stores only the node and the role. Its action is looked up later by
    // AttachPaneTools, because the pane may not exist yet or may offer the action only later.
    const auto role = [this](TPaneNode node, TPaneAction r, unsigned sets) {
        TToolRow row;
        row.Role = static_cast<int>(r);
        row.PaneNode = node;
        row.Sets = sets;
        FToolRows.push_back(row);
    };
    // The order of these calls is the order on the bar. ShowToolSet relies on it too, as it judges
    // a separator by the rows that come after it.
    own(ActionNew, SetFolders);
    own(ActionDeleteFolderFile, SetFolders);
    own(ActionRenameFolderFile, SetFolders);
    own(ActionClearMeasurements, SetFolders);
    own(ActionCutFolderFile, SetFolders);
    own(ActionCopyFolderFile, SetFolders);
    own(ActionPasteFolderFile, SetFolders);
    own(ActionSeperator1, SetFolders);
    own(ActionExportTo, SetFolders);
    role(TPaneNode::Data, TPaneAction::Print, SetFolders);
    role(TPaneNode::Data, TPaneAction::PDF, SetFolders);
    role(TPaneNode::Data, TPaneAction::RTF, SetFolders);
    role(TPaneNode::Data, TPaneAction::Mail, SetFolders);
    own(ActionSeperator2, SetFolders);
    own(ActionFind, SetFolders);
    role(TPaneNode::Reports, TPaneAction::NewReport, SetReports);
    role(TPaneNode::Reports, TPaneAction::DeleteReport, SetReports);
    role(TPaneNode::Reports, TPaneAction::RenameReport, SetReports);
    role(TPaneNode::Reports, TPaneAction::CopyReport, SetReports);
    role(TPaneNode::Reports, TPaneAction::PasteReport, SetReports);
    own(ActionAddGauge, SetGauges);
    own(ActionSeperator3, SetGauges);
    role(TPaneNode::Gauges, TPaneAction::ConnectAll, SetGauges);
    role(TPaneNode::Gauges, TPaneAction::DisconnectAll, SetGauges);
    own(ActionSeperator4, SetGauges);
    role(TPaneNode::Gauges, TPaneAction::ConnectGauge, SetGauges);
    role(TPaneNode::Gauges, TPaneAction::DisconnectGauge, SetGauges);
    own(ActionSeperator5, SetGauges);
    role(TPaneNode::Gauges, TPaneAction::ClearWarning, SetGauges);
    own(ActionConnect, SetGauge);
    own(ActionDisconnect, SetGauge);
    own(ActionWelcomeScreen, SetGauge);
    own(ActionDownload, SetGauge);
    own(ActionChangeStorageDirectory, SetRoot);
    // Buttons no set shows.
    own(ActionAverage, 0);
    own(ActionRemoveGauge, 0);

    // By reference, because the widget and its holder are written back into the row.
    for (TToolRow &row : FToolRows) {
        if (row.Separator) {
            auto *line = new QFrame(ToolBarMain);
            line->setObjectName(QStringLiteral("ToolSeparator_") + row.Own->objectName());
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setFixedWidth(SeparatorWidth);
            row.SeparatorWidget = line;
            // A widget on a QToolBar is shown or hidden through the action addWidget() returns,
            // not through the widget itself, so each row keeps that action as its holder.
            row.Holder = ToolBarMain->addWidget(line);
            continue;
        }
        auto *button = new QToolButton(ToolBarMain);
        button->setAutoRaise(true);
        // A click must not take the keyboard focus from the tree or the file pane, since the edit
        // commands act on the side that has it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (row.Own) {
            button->setObjectName(QStringLiteral("ToolButton_") + row.Own->objectName());
            button->setDefaultAction(row.Own);
            if (row.Own == ActionNew || row.Own == ActionExportTo)
                button->setPopupMode(QToolButton::InstantPopup); // the button opens its menu
            else if (row.Own == ActionAverage)
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // Delete, Rename, Cut, Copy and Paste start without their captions.
        for (QAction *quiet : {ActionDeleteFolderFile, ActionRenameFolderFile, ActionCutFolderFile,
                               ActionCopyFolderFile, ActionPasteFolderFile})
            if (row.Own == quiet)
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        row.Button = button;
        row.Holder = ToolBarMain->addWidget(button);
    }
    // Only now does every pane row have the button this call needs; rows without one are passed
    // over.
    for (TPaneNode node : {TPaneNode::Data, TPaneNode::Reports, TPaneNode::Gauges})
        AttachPaneTools(node);
    for (TToolRow &row : FToolRows)
        row.Holder->setVisible(false);
    // Zero means that no set has been chosen, and AttachPaneTools then leaves the visibility
    // alone.
    FToolSet = 0;
}

// The buttons of a node's pane take the actions the pane now offers.
void TFormMain::AttachPaneTools(TPaneNode node)
{
    // Safe to repeat whenever a pane is made or offers other actions. Without a pane the action is
    // null for every role, and the buttons of this node lose what they had.
    TDockedPane *pane = NodePane(node);
    for (TToolRow &row : FToolRows) {
        if (row.Own || row.Role < 0 || row.PaneNode != node || !row.Button)
            continue;
        const auto role = static_cast<TPaneAction>(row.Role);
        QAction *action = pane ? pane->PaneAction(role) : nullptr;
        // A picture the pane has set itself is kept; only a bare action gets the one of its role.
        if (action && action->icon().isNull() && FToolbarImages)
            action->setIcon(FToolbarImages->Icon(RoleImage(role)));
        if (row.Button->defaultAction() != action) {
            // setDefaultAction() adds the new action but leaves the old one on the button, so that
            // is removed first. The removal also clears the default, so that the row counts as
            // empty if no new action follows.
            if (QAction *old = row.Button->defaultAction())
                row.Button->removeAction(old);
            if (action)
                row.Button->setDefaultAction(action);
        }
        // Named by role and not by action, so the button keeps its name whichever action it
        // carries.
        row.Button->setObjectName(QStringLiteral("ToolButton_Pane%1").arg(row.Role));
    }
    // An action may have come or gone, which changes what the current set can show and which
    // separators are needed.
    if (FToolSet)
        ShowToolSet(FToolSet);
}

QList<QToolButton *> TFormMain::ToolButtonsOf(const QAction *action) const
{
    QList<QToolButton *> buttons;
    // The check for a null action matters: rows whose pane offers nothing also return null and
    // would all match it.
    for (const TToolRow &row : FToolRows)
        if (row.Button && action && row.Action() == action)
            buttons << row.Button;
    return buttons;
}

void TFormMain::ShowToolButton(const QAction *action, bool visible)
{
    for (const TToolRow &row : FToolRows)
        if (action && row.Action() == action && row.Holder) {
            // Goes through the holder, which may enable the button as a side effect; the next line
            // therefore puts its state right.
            row.Holder->setVisible(visible);
            SyncToolButtonEnabled(row);
        }
}

// Showing or hiding a button's holder makes the holder enable its button;
// the button follows its own action instead.
void TFormMain::SyncToolButtonEnabled(const TToolRow &row)
{
    if (row.Button && row.Action())
        row.Button->setEnabled(row.Action()->isEnabled());
}

// Shows one set in several passes: hide all, show the rows of the set that have an action, drop
// the idle separators, restore the enabled states, and lay the bar out again. The set is
// remembered even without a bar.
void TFormMain::ShowToolSet(unsigned set)
{
    FToolSet = set;
    if (!ToolBarMain)
        return;
    // Held back until the end, so that the bar is not painted half changed.
    ToolBarMain->setUpdatesEnabled(false);
    for (const TToolRow &row : FToolRows)
        if (row.Holder)
            row.Holder->setVisible(false);
    for (const TToolRow &row : FToolRows)
        // A pane action shows only once the pane offers one.
        if ((row.Sets & set) && row.Holder && (row.Separator || row.Action()))
            row.Holder->setVisible(true);
    // A separator with no button after it (the pane offers none) goes.
    bool buttonFollows = false;
    // Walks from the right, so a separator knows whether a button follows. If the gauge pane
    // offers no ClearWarning, ActionSeperator5 is met first and goes, while DisconnectGauge then
    // keeps ActionSeperator4. Of two separators with no button between them the left one goes,
    // because the flag is reset after each.
    for (auto it = FToolRows.rbegin(); it != FToolRows.rend(); ++it) {
        if (!it->Holder || !it->Holder->isVisible())
            continue;
        if (it->Separator) {
            if (!buttonFollows)
                it->Holder->setVisible(false);
            buttonFollows = false;
        } else {
            buttonFollows = true;
        }
    }
    // Has to follow all changes of visibility, since each of them may enable a button whose action
    // is disabled.
    for (const TToolRow &row : FToolRows)
        SyncToolButtonEnabled(row);
    ToolBarMain->setUpdatesEnabled(true);
    RelayoutToolbar();
}

void TFormMain::ShowRootTools() { ShowToolSet(SetRoot); }
void TFormMain::ShowGaugesTools() { ShowToolSet(SetGauges); }
void TFormMain::ShowReportsTools() { ShowToolSet(SetReports); }
void TFormMain::ShowFolderTools() { ShowToolSet(SetFolders); }

void TFormMain::ShowGaugeTools()
{
    // "Download" for gauges that are asked for their batches, "Save" for
    // those that print them.
    QString typeId;
    QObject *panel = nullptr;
    {
        // The type and the panel are copied out under the lock, which ends with this block. The
        // two lists are thus never locked together, and no lock is held while the widgets change.
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        // With no current node, or one that is no gauge, the index is -1 and the panel stays null.
        const int index = TreeViewMain->currentItem() ? gauges.IndexOfTreeNode(TreeViewMain->currentItem()) : -1;
        if (index >= 0) {
            typeId = gauges.GetItem(index)->GaugeTypeID;
            panel = gauges.GetItem(index)->CommsForm;
        }
    }
    // An unknown type keeps false and so gets the "Save" caption.
    bool twoWay = false;
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        if (const TGaugeTypeItem *type = types.Find(typeId))
            twoWay = type->HasFlag(GaugeTypeFlags::TwoWayDownload);
    }
    const QString caption = LoadResString(twoWay ? SActionDownload : SActionSave);
    // Set before the tool set is shown, because the layout that follows measures the captions.
    ActionDownload->setText(caption);
    // The cast gives null both for a missing panel and for one that does not implement the link.
    if (auto *link = dynamic_cast<IGaugePanelLink *>(panel))
        link->SetDownloadCaption(caption);
    ShowToolSet(SetGauge);
}

QList<QAction *> TFormMain::VisibleToolActions() const
{
    QList<QAction *> actions;
    for (const TToolRow &row : FToolRows)
        if (row.Holder && row.Holder->isVisible())
            actions << (row.Separator ? row.Own : row.Action());
    return actions;
}

bool TFormMain::SetToolButtonCaption(const QAction *action, bool show)
{
    bool changed = false;
    for (QToolButton *button : ToolButtonsOf(action)) {
        const Qt::ToolButtonStyle style = show ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
        // Only a real change is reported, so that the caller repaints the bar only when needed.
        if (button->toolButtonStyle() != style) {
            button->setToolButtonStyle(style);
            changed = true;
        }
    }
    return changed;
}

// Estimates the width the bar would need with every caption shown, even if some are hidden now.
// The result thus does not depend on the present style, and the captions cannot flicker on and
// off. With 24 pixel icons a visible caption of 40 pixels counts 40 + 24 + 14 = 78; every other
// row, hidden or separator, counts 6.
int TFormMain::ToolbarTextWidth() const
{
    if (!ToolBarMain)
        return 0;
    const QFontMetrics metrics(ToolBarMain->font());
    const int image = ToolBarMain->iconSize().width();
    int width = 0;
    for (const TToolRow &row : FToolRows) {
        const bool visible = row.Holder && row.Holder->isVisible();
        if (visible && !row.Separator && row.Action())
            width += metrics.horizontalAdvance(PlainCaption(row.Action()->text())) + image + 14;
        else
            width += 6;
    }
    return width;
}

void TFormMain::FitToolbarCaptions()
{
    // A bar that is not on screen may not have its final width yet, so nothing is decided by it.
    if (!ToolBarMain || !ToolBarMain->isVisible())
        return;
    const bool fits = ToolbarTextWidth() < ToolBarMain->width();
    bool changed = false;
    // These six share one decision; all other buttons keep their captions. The call stands before
    // "|| changed" on purpose, as the other way round the first change would cut off the calls for
    // the remaining buttons.
    for (QAction *action : {ActionClearMeasurements, ActionDeleteFolderFile, ActionRenameFolderFile,
                            ActionCutFolderFile, ActionCopyFolderFile, ActionPasteFolderFile})
        changed = SetToolButtonCaption(action, fits) || changed;
    if (changed)
        ToolBarMain->update();
}

void TFormMain::RelayoutToolbar()
{
    if (!ToolBarMain)
        return;
    // Small icons get the minimum height and larger ones grow with the icon: 24 pixels give
    // max(30, 30) = 30 and a bar of 31, 32 pixels give 38 and a bar of 39.
    const int height = std::max(ButtonHeight, ToolBarMain->iconSize().height() + 6);
    // The style keeps a margin round a bar's items, the same on every side;
    // this bar is only one pixel higher than its buttons, so without it they
    // stand whole from its top edge.
    if (QLayout *layout = ToolBarMain->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    for (const TToolRow &row : FToolRows)
        if (row.Button)
            row.Button->setFixedHeight(height);
    ToolBarMain->setFixedHeight(height + 1);
    ToolBarMain->updateGeometry();
    // Comes last, since the icon size and the visible set both enter into the width.
    FitToolbarCaptions();
}

void TFormMain::ApplyToolbarImages()
{
    TToolImageSize size = TToolImageSize::Small;
    // Without the small buttons setting the size depends on the themes: medium when they are
    // enabled, large when not.
    if (!Settings().GetSetting(QStringLiteral("SmallButtons"))->GetAsBoolean())
        size = ThemeServices().ThemesEnabled() ? TToolImageSize::Medium : TToolImageSize::Large;
    // The list is made anew only when the size differs; the calls below are repeated in any case,
    // so that newly added actions get their pictures too.
    if (!FToolbarImages || FToolbarImages->Kind() != size)
        FToolbarImages = std::make_unique<TToolbarImageList>(size);
    ApplyActionImages();
    if (ToolBarMain) {
        ToolBarMain->setIconSize(FToolbarImages->Size());
        // The pane actions are not in FActions, so ApplyActionImages does not reach them;
        // attaching again gives a picture to those that have none.
        for (TPaneNode node : {TPaneNode::Data, TPaneNode::Reports, TPaneNode::Gauges})
            AttachPaneTools(node);
        RelayoutToolbar();
    }
}

void TFormMain::ApplyActionImages()
{
    // Allows a call before ApplyToolbarImages has chosen a size; small pictures serve until then.
    if (!FToolbarImages)
        FToolbarImages = std::make_unique<TToolbarImageList>(TToolImageSize::Small);
    const TToolbarImageList &images = *FToolbarImages;
    for (QAction *action : FActions) {
        const QVariant index = action->property("ImageIndex");
        // An action without an image index keeps whatever icon it has.
        if (!index.isValid())
            continue;
        int image = index.toInt();
        // The combine and average pictures have disabled twins of their own.
        if (image == ToolImage::CombineDisabled)
            image = ToolImage::Combine;
        if (image == ToolImage::AverageDisabled)
            image = ToolImage::Average;
        // The index was first led back to the enabled picture, so an action whose property names
        // CombineDisabled still gets Combine as its normal picture and the twin only when
        // disabled. All others use the disabled form the list supplies.
        const QPixmap disabled = image == ToolImage::Combine   ? images.Image(ToolImage::CombineDisabled)
                                 : image == ToolImage::Average ? images.Image(ToolImage::AverageDisabled)
                                                               : images.DisabledImage(image);
        QIcon icon;
        icon.addPixmap(images.Image(image), QIcon::Normal);
        // Both states go into one icon, so that Qt swaps the picture itself whenever the action is
        // enabled or disabled.
        icon.addPixmap(disabled, QIcon::Disabled);
        action->setIcon(icon);
    }
}

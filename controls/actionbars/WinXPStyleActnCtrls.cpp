/*
 * Ties the XP controls to the action-bar framework as one style object. GetControlClass maps the
 * kind of bar and the item to a control class, and CreateControl turns that answer into a widget,
 * so a new rule belongs in the first and a new widget in the second. InitWinXPStyle registers the
 * shared object and then makes its name the default.
 */
#include "controls/actionbars/WinXPStyleActnCtrls.h"

#include "controls/actionbars/WinXPActnCtrls.h"
#include "controls/actionbars/WinXpActnColorMaps.h"
#include "controls/combos/UnitActionCombos.h"

QString TWinXPStyleActionBars::GetStyleName() const
{
    return QString::fromLatin1(WinXPStyleName);
}

std::unique_ptr<TCustomActionBarColorMap> TWinXPStyleActionBars::CreateColorMap() const
{
    // The controls cast the bar's map to TWinXPColorMap, so this type must not be replaced by an
    // unrelated map.
    return std::make_unique<TWinXPColorMap>();
}

TItemControlClass TWinXPStyleActionBars::GetControlClass(TActionBarKind bar, const TActionClientItem &item) const
{
    switch (bar) {
    case TActionBarKind::ToolBar:
        // Children are tested before the action's type: an item that has both children and a list
        // action becomes a drop-down button, not a combo.
        if (item.HasItems())
            return TItemControlClass::DropDownButton;
        if (qobject_cast<const TCustomListAction *>(item.Action.data()))
            return TItemControlClass::ComboControl;
        return TItemControlClass::Button;
    case TActionBarKind::MainMenuBar:
        return TItemControlClass::MenuButton;
    case TActionBarKind::CustomizeBar:
        return item.AddRemove ? TItemControlClass::AddRemoveItem : TItemControlClass::MenuItem;
    case TActionBarKind::PopupMenu:
        return TItemControlClass::MenuItem;
    case TActionBarKind::Other:
        break;
    }
    return TItemControlClass::Button;
}

TCustomActionControl *TWinXPStyleActionBars::CreateControl(TCustomActionBar *bar, TActionClientItem *item) const
{
    switch (GetControlClass(bar->Kind(), *item)) {
    case TItemControlClass::MenuItem:
        return new TWinXPStyleMenuItem(bar, item);
    case TItemControlClass::MenuButton:
        return new TWinXPStyleMenuButton(bar, item);
    case TItemControlClass::DropDownButton:
        return new TWinXPStyleDropDownBtn(bar, item);
    case TItemControlClass::ComboControl:
        return new TCustomComboControlDS(bar, item);
    case TItemControlClass::AddRemoveItem:
        return new TWinXPStyleAddRemoveItem(bar, item);
    // Button leaves the switch, so the plain button is also the answer for a class that has no
    // case here.
    case TItemControlClass::Button:
        break;
    }
    return new TWinXPStyleButton(bar, item);
}

TWinXPStyleActionBars *WinXPStyle()
{
    // Made on the first call and kept until the program ends, so the registered pointer stays
    // valid.
    static TWinXPStyleActionBars style;
    return &style;
}

void InitWinXPStyle()
{
    // Guards against a second registration. The style is registered before its name becomes the
    // default, so the name already has a style behind it.
    static bool done = false;
    if (done)
        return;
    done = true;
    TActionBarStyles::Register(WinXPStyle());
    TActionBarStyles::SetDefaultStyleName(WinXPStyle()->GetStyleName());
}

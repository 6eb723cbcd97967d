// The main window's menus: the main menu (File, Edit, Help) with the
// Language menu of every usable installed language, and the popup menus of
// the tree, the New and Export buttons and the file pane.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitActionTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitPrompts.h"
#include "core/text/UnitUtilsNames.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocale.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace FormMainMenusImpl {

// A submenu whose items are actions of the window.
QMenu *SubMenu(QWidget *parent, const TResStringRec &title, const QList<QAction *> &actions, const char *name)
{
    // The parent owns the menu, so callers only need to keep its menuAction().
    auto *menu = new QMenu(LoadResString(title), parent);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    // Holds the name of the text resource, not the translated text, so the caption can be traced
    // back to its resource in any language.
    menu->menuAction()->setProperty("CaptionName", QLatin1String(title.Name));
    // A null entry stands for a separator, here and in the lists of the file pane's menu.
    for (QAction *action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    return menu;
}

// The name a language action shows: the language's own name, in proper case.
QString LanguageCaption(const TLanguageInfo &info)
{
    return ProperCase(info.Name);
}

} // namespace FormMainMenusImpl

using namespace FormMainMenusImpl;

// Builds the whole bar from the present state and may be called again. The report outputs are
// taken as the pane offers them at that moment, so outputs that appear later show up only after
// another build.
void TFormMain::BuildMainMenu()
{
    QMenuBar *bar = menuBar();
    bar->clear();
    // The language actions are children of the window and not of the menu, so clearing the bar
    // does not delete them. Without this loop each rebuild would leave another set with the same
    // object names behind.
    for (QAction *language : FLanguageActions)
        delete language;
    // The pointers are dead after the loop and must not be met by the next build.
    FLanguageActions.clear();

    QMenu *file = bar->addMenu(LoadResString(SMenuFile));
    file->setObjectName(QStringLiteral("MenuFile"));
    file->menuAction()->setProperty("CaptionName", QLatin1String(SMenuFile.Name));
    file->addAction(ActionPreferences);
    file->addSeparator();
    MenuLanguage = file->addMenu(LoadResString(SMenuLanguage));
    MenuLanguage->setObjectName(QStringLiteral("MenuLanguage"));
    MenuLanguage->menuAction()->setObjectName(QStringLiteral("MenuLanguage"));
    MenuLanguage->menuAction()->setProperty("CaptionName", QLatin1String(SMenuLanguage.Name));
    const QList<TLanguageInfo> languages = Localizer().Languages();
    for (int i = 0; i < languages.size(); ++i) {
        const TLanguageInfo &info = languages[i];
        // A language of another code page could not show its texts.
        if (!info.Native && AnsiCodePageOfLCID(info.LocaleID) != SystemAnsiCodePage())
            continue;
        auto *action = new QAction(LanguageCaption(info), this);
        action->setObjectName(QStringLiteral("ActionLanguage%1").arg(info.LocaleID));
        action->setProperty("Category", QStringLiteral("Languages"));
        // The tag is the place in the full language list, not in the menu. If entry 1 is left out
        // because of its code page, the two actions round it carry 0 and 2.
        action->setProperty("Tag", i);
        // ChangeLanguage reads the locale from here, so this value decides what is switched to,
        // not the tag or the caption.
        action->setData(info.LocaleID);
        action->setCheckable(true);
        const bool current = info.LocaleID == Localizer().CurrentLocale();
        action->setChecked(current);
        // The current language is checked and disabled. The actions form no exclusive group, so a
        // click on an enabled one would take its check mark away.
        action->setEnabled(!current);
        connect(action, &QAction::triggered, this, [this, action] { ChangeLanguage(action); });
        MenuLanguage->addAction(action);
        FLanguageActions << action;
    }
    // The report outputs of the file pane's preview, when it offers them.
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        for (TPaneAction role : {TPaneAction::Print, TPaneAction::RTF, TPaneAction::PDF, TPaneAction::Mail})
            if (QAction *action = pane->PaneAction(role))
                file->addAction(action);
    file->addSeparator();
    file->addAction(ActionImport);
    file->addAction(ActionImportMobile);
    file->addMenu(SubMenu(file, SMenuExport, {ActionExportToExcel, ActionExportToCsv}, "MenuExport"));
    file->addSeparator();
    file->addAction(ActionExit);

    QMenu *edit = bar->addMenu(LoadResString(SMenuEdit));
    edit->setObjectName(QStringLiteral("MenuEdit"));
    edit->menuAction()->setProperty("CaptionName", QLatin1String(SMenuEdit.Name));
    edit->addAction(ActionCutFolderFile);
    edit->addAction(ActionCopyFolderFile);
    edit->addAction(ActionPasteFolderFile);
    edit->addSeparator();
    edit->addAction(ActionRenameFolderFile);
    edit->addAction(ActionDeleteFolderFile);

    QMenu *help = bar->addMenu(LoadResString(SMenuHelp));
    help->setObjectName(QStringLiteral("MenuHelp"));
    help->menuAction()->setProperty("CaptionName", QLatin1String(SMenuHelp.Name));
    help->addAction(ActionHelpFile);
    help->addSeparator();
    help->addAction(ActionAbout);

    // What a menu offers is decided when it opens (the clipboard may have
    // changed meanwhile in another program).
    for (QMenu *menu : {file, edit, help})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // The clipboard comes first, so that the update which follows already decides about
            // Paste by its present content.
            ClipboardChanged();
            UpdateActions();
        });
}

// Creates the popup menus from actions that must already exist, as must the tree. Call it once: a
// second call would make new menus and connect the tree's signal again, so that one right click
// would be handled twice.
void TFormMain::BuildPopupMenus()
{
    PopupMenuNew = new QMenu(this);
    PopupMenuNew->setObjectName(QStringLiteral("PopupMenuNew"));
    PopupMenuNew->addAction(ActionNewFolder);
    PopupMenuNew->addSeparator();
    for (QAction *action : NewBatchActions)
        PopupMenuNew->addAction(action); // the Coating QC one is hidden
    PopupMenuNew->addSeparator();
    PopupMenuNew->addAction(ActionFullClimaticBatch);
    // The toolbar button of this action opens the menu at once, because BuildToolbar gives it the
    // InstantPopup mode. The same goes for ActionExportTo below.
    ActionNew->setMenu(PopupMenuNew);

    PopupMenuExport = new QMenu(this);
    PopupMenuExport->setObjectName(QStringLiteral("PopupMenuExport"));
    PopupMenuExport->addAction(ActionExportToExcel);
    PopupMenuExport->addAction(ActionExportToCsv);
    ActionExportTo->setMenu(PopupMenuExport);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    PopupMenuTree->addAction(ActionChangeStorageDirectory);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(ActionAddGauge);
    PopupMenuTree->addAction(ActionRemoveGauge);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(ActionCutFolderFile);
    PopupMenuTree->addAction(ActionCopyFolderFile);
    PopupMenuTree->addAction(ActionPasteFolderFile);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(ActionRenameFolderFile);
    PopupMenuTree->addAction(ActionDeleteFolderFile);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(ActionImport);
    PopupMenuTree->addMenu(SubMenu(PopupMenuTree, SMenuArchiveRestore, {ActionArchiveToZip, ActionRestoreFromZip},
                                   "MenuTreeArchive"));
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(ActionNewFolder);
    // The tree sends customContextMenuRequested only under this policy.
    TreeViewMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeViewMain, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Set before the actions are updated, so that cut, copy, paste, rename and delete are
        // enabled for the tree's folder and not for the file pane's selection.
        FFocusSide = TFocusSide::Tree; // a right click focuses the tree
        TreeViewMain->setFocus();
        ClipboardChanged();
        UpdateActions();
        // A scroll area reports the position relative to its viewport, so that is what it must be
        // mapped from; the tree's own origin would be off by its frame and header.
        PopupMenuTree->popup(TreeViewMain->viewport()->mapToGlobal(pos));
    });

    // The file pane's context menu (the pane shows it; the actions stay ours).
    PopupMenuLocal = new QMenu(this);
    PopupMenuLocal->setObjectName(QStringLiteral("PopupMenuLocalActions"));
    // The list holds plain actions, null for a separator, and submenus by their menuAction().
    // PopupMenuLocal owns those submenus and keeps them alive for the panes that show them.
    QList<QAction *> local = {ActionCutFolderFile, ActionCopyFolderFile, ActionPasteFolderFile, nullptr,
                              ActionClearMeasurements, ActionRenameFolderFile, ActionDeleteFolderFile, nullptr,
                              ActionImport, ActionImportMobile};
    local << SubMenu(PopupMenuLocal, SMenuExport, {ActionExportToExcel, ActionExportToCsv}, "MenuLocalExport")
                 ->menuAction();
    local << SubMenu(PopupMenuLocal, SMenuArchiveRestore, {ActionArchiveToZip, ActionRestoreFromZip},
                     "MenuLocalArchive")
                 ->menuAction();
    local << nullptr;
    local << SubMenu(PopupMenuLocal, SMenuCombine, {ActionCreateCombineLinear, ActionCreateCombineColumns},
                     "MenuLocalCombine")
                 ->menuAction();
    local << nullptr;
    // The folder entry here is an action of its own, not the ActionNewFolder used by the New
    // button and the tree's menu.
    QList<QAction *> newItems = {ActionNewFolderMenu, nullptr};
    newItems << NewBatchActions;
    newItems << nullptr << ActionFullClimaticBatch;
    local << SubMenu(PopupMenuLocal, SMenuNew, newItems, "MenuLocalNew")->menuAction();
    for (QAction *action : local) {
        if (action)
            PopupMenuLocal->addAction(action);
        else
            PopupMenuLocal->addSeparator();
    }
    // Has to come last, as it reads the finished PopupMenuLocal.
    BuildFilePanePopup();
}

// Hands the same list of actions to every docked pane. It reads them back from PopupMenuLocal,
// which must be filled, and may be repeated when the panes change.
void TFormMain::BuildFilePanePopup()
{
    QList<QAction *> actions;
    // A separator in the menu is a QAction of its own; it becomes null again, which is how the
    // lists here write one.
    for (QAction *action : PopupMenuLocal->actions())
        actions << (action->isSeparator() ? nullptr : action);
    for (TDockedPane *pane : NodePanes())
        pane->SetContextActions(actions);
}

void TFormMain::ChangeLanguage(QAction *sender)
{
    if (sender)
        ActionLanguageExecute(sender->data().toUInt());
}

// Does not change any text in the running program. After the user agrees, it stores the locale for
// the current user, marks the program for a restart and closes the window; the new language comes
// with the next start.
void TFormMain::ActionLanguageExecute(std::uint32_t localeId)
{
    // Choosing the language already in use would only cost a needless restart.
    if (localeId == Localizer().CurrentLocale())
        return;
    QString name;
    for (const TLanguageInfo &info : Localizer().Languages())
        if (info.LocaleID == localeId)
            name = LanguageCaption(info);
    // Any answer but Yes leaves before the registry is touched, so a refusal changes nothing. The
    // menu still shows the old language as current.
    if (Prompts().Message(this, FormatText(LoadResString(SLanguageChange), {name}), QString(),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Warning) != QMessageBox::Yes)
        return;
    TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false);
    user.WriteInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), localeId);
    // Must be set before close(), which handles the close event before it returns.
    RestartOnClose = true;
    close();
}

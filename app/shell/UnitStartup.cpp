/*
 * Builds the program's windows around one main window, links them through callbacks and takes them
 * down again in a fixed order. Start prepares the language, then the process-wide services, then
 * the forms, with the main window ahead of the others because many of them are handed a pointer to
 * it. The forms hold plain pointers and callbacks into one another, so Finish cuts such links
 * before it frees the object behind them. The main window goes last.
 */
#include "app/shell/UnitStartup.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "app/gauges/UnitFormDownloadTags.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/gauges/UnitFormSelectBatch.h"
#include "app/gauges/UnitFormSelectGauge.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/gauges/UnitFormWelcomeScreenWizard128.h"
#include "app/gauges/UnitFormWelcomeScreenWizard64.h"
#include "app/gauges/UnitFormRowanMonitor.h"
#include "app/dialogs/UnitFormAdvert.h"
#include "app/dialogs/UnitFormLicense.h"
#include "app/panes/UnitFormLocal.h"
#include "app/viewer/UnitFormAdvancedBatch.h"
#include "app/reports/UnitAppReportHost.h"
#include "app/reports/UnitPaneReports.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "app/shell/UnitFormMain.h"
#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/dialogs/UnitFormMiscUnit.h"
#include "app/dialogs/UnitFormPreferences.h"
#include "app/viewer/UnitFormReorderColumns.h"
#include "app/shell/UnitLogApp.h"
#include "platform/UnitUIFont.h"
#include "app/shell/UnitLongPath.h"
#include "reports/UnitReportPrinter.h"
#include "app/shell/UnitPrompts.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/registry/UnitGaugeThreads.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "controls/bitmaps/UnitFixedBitmap.h"
#include "platform/UnitLocale.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitShellExecute.h"
#include "platform/UnitShellFolders.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/UnitFormReports.h"
#include "reports/UnitFormViewReport.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/pages/UnitReport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

// The rest of the argument must equal the word: for LANGINIT, "-langinit" and "/LANGINIT" match,
// while "--LANGINIT" and "-LANGINIT2" do not. The size test passes over an empty argument or a
// lone dash.
bool HasCommandSwitch(const QStringList &arguments, const QString &word)
{
    for (const QString &a : arguments)
        if (a.size() > 1 && (a.front() == u'-' || a.front() == u'/') &&
            a.mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace StartupImpl {
// True from the start of the services to their end; a repeated call of either function then does
// nothing.
bool ServicesUp = false;

// The window's Welcome Screen action opens the 64-pixel wizard for a gauge
// whose screen is 64 rows high, else the 128-pixel one, modally, for the
// current gauge panel; a gauge error closes an open wizard first.
void ConnectWelcomeScreenWizards(TFormMain &main, TFormWelcomeScreenWizard &wizard64,
                                 TFormWelcomeScreenWizard &wizard128)
{
    // Guarded pointers, since the main window keeps the callbacks and the wizards are owned
    // elsewhere: once a wizard is freed its pointer reads null and the callbacks skip it.
    QPointer<TFormWelcomeScreenWizard> small(&wizard64);
    QPointer<TFormWelcomeScreenWizard> large(&wizard128);
    main.ShowWelcomeScreenWizard = [small, large](IGaugePanelLink &link, int pageBase) {
        TFormWelcomeScreenWizard *wizard = pageBase == 64 ? small.data() : large.data();
        if (!wizard)
            return;
        // The panel may go while the wizard is open (a gauge removed by its
        // monitor): then nothing is sent.
        QPointer<QObject> panel(dynamic_cast<QObject *>(&link));
        // A plain interface pointer cannot tell that its object is gone, so it is followed only
        // while the guarded panel is alive. A link that is no QObject leaves the panel null and
        // gives no thread.
        IGaugePanelLink *target = &link;
        wizard->GaugeThread = [panel, target]() -> TThreadGaugeComms * {
            return panel ? target->Thread() : nullptr;
        };
        Prompts().ShowModal(*wizard);
        // The callback belongs to this one panel; the next opening sets its own.
        wizard->GaugeThread = nullptr;
    };
    main.OnCloseWelcomeScreenWizards = [small, large] {
        for (TFormWelcomeScreenWizard *wizard : {small.data(), large.data()})
            if (wizard)
                wizard->CloseWizard();
    };
    main.OnGaugeConnectionEnded = [small, large] {
        for (TFormWelcomeScreenWizard *wizard : {small.data(), large.data()})
            if (wizard)
                wizard->ConnectionEnded();
    };
}

} // namespace StartupImpl

void InitializeProgramServices()
{
    if (StartupImpl::ServicesUp)
        return;
    // Set before the work begins, so a nested call during start-up returns at once.
    StartupImpl::ServicesUp = true;
    InitUIFontNames();
    RegisterPrinterInfo();
    RegisterReportFileModel();
    RegisterChartPageItems();
    // The end of the services leaves the type list filled, so a second start in the same process
    // must not register the types again. The gauge threads are registered on this list next and
    // come after the types.
    if (GaugeTypeList().Count() == 0)
        RegisterAllGaugeTypes(GaugeTypeList());
    RegisterGaugeThreads(GaugeTypeList());
    InitializeFTDIInterface();
    InitializeBlueToothStacks();
    RegisterFixedBitmap();
    InstallTreeConfirmation();
}

void FinalizeProgramServices()
{
    if (!StartupImpl::ServicesUp)
        return;
    StartupImpl::ServicesUp = false;
    // Reverse of the start: Bluetooth came up after FTDI and goes down first.
    FinalizeBlueToothStacks();
    FinalizeFTDIInterface();
}

void InstallLanguageFiles(const QString &languageFolder)
{
    const QString installed = GetShellFolderPath(CSIDL_COMMON_APPDATA, false) + QStringLiteral("/Tessaly/Languages");
    // Ends early when there is no folder to copy to, or nothing was installed for the whole
    // machine.
    if (languageFolder.isEmpty() || !QFileInfo(installed).isDir())
        return;
    const QDir from(installed);
    for (const QFileInfo &file : from.entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable)) {
        const QString target = QDir(languageFolder).filePath(file.fileName());
        const QFileInfo present(target);
        // Equal times count as current, so a file is not copied again at each start, and a newer
        // file in the user's folder is kept.
        if (present.exists() && present.lastModified() >= file.lastModified())
            continue;
        // Written beside and renamed over, so a half copy is never read.
        const QString part = target + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a part file left by an interrupted run would block
        // the copy.
        QFile::remove(part);
        // A copy takes over the permissions of its source, which may be read-only; they are set
        // here so the owner can write the file.
        if (!QFile::copy(file.filePath(), part) || !QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner |
                                                                                    QFile::ReadGroup | QFile::ReadOther)) {
            qCWarning(lcApp) << "language file not installed:" << file.fileName();
            QFile::remove(part);
            continue;
        }
        // QFile::rename does not replace an existing file either. The old file goes only now, when
        // the new copy is complete beside it.
        QFile::remove(target);
        if (!QFile::rename(part, target)) {
            qCWarning(lcApp) << "language file not installed:" << file.fileName();
            QFile::remove(part);
        }
    }
}

void InitializeLanguage(const QStringList &arguments)
{
    const QString program = ExpandLongPathName(QCoreApplication::applicationFilePath());
    const QString languages = DefaultLanguageFolder();
    QDir().mkpath(languages);
    // Runs before the localizer is asked for its languages, so files copied just now can be among
    // them.
    InstallLanguageFiles(languages);
    TLocalizer &localizer = Localizer();
    localizer.SetLanguageFolder(languages);
    localizer.SetProgramFolder(QFileInfo(program).path());
    try {
        const std::uint32_t primary = PrimaryLanguageOf(GetLanguageLocale(arguments));
        // Only the primary language is compared, so a regional variant will do: Austrian German is
        // served by a file for standard German. The first match is taken; with none, no switch is
        // made.
        for (const TLanguageInfo &info : localizer.Languages())
            if (PrimaryLanguageOf(info.LocaleID) == primary) {
                localizer.SwitchLanguage(info.LocaleID);
                break;
            }
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "language not switched:" << e.what();
    }
}

TTessalyProgram::TTessalyProgram() = default;

TTessalyProgram::~TTessalyProgram()
{
    // Finish returns at once when there is no main window, so an explicit call before this one is
    // allowed.
    Finish();
}

bool TTessalyProgram::Start(const QStringList &arguments)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
    InitializeLanguage(arguments);
    // The language folder is filled and the localizer set up by now, but no service or form
    // exists, so a later Finish has nothing to free.
    if (HasCommandSwitch(arguments, QStringLiteral("LANGINIT")))
        return false;
    InitializeProgramServices();
    // The main window first: its creation runs before any other form exists.
    FMain = std::make_unique<TFormMain>(arguments);
    // The report windows ask the window and the prompt service through it.
    FReportHost = std::make_shared<TAppReportHost>(*FMain);
    // The host in force until now is kept, and Finish puts it back.
    FPreviousReportHost = SetReportHost(FReportHost);
    FPageDesign = std::make_unique<TFormPageDesign>(FMain.get());
    FAbout = std::make_unique<TFormAbout>();
    FLocal = std::make_unique<TFormLocal>();
    FPleaseWait = std::make_unique<TFormPleaseWait>(FMain.get());
    FReports = std::make_unique<TPaneReports>();
    FReports->Form().SetPageDesign(FPageDesign.get());
    // The host now points into the reports form; Finish takes this pointer back before the form is
    // freed.
    FReportHost->SetMyReports(&FReports->Form().MyReports);
    FPropertyEditor = std::make_unique<TFormPropertyEditor>();
    FViewReport = std::make_unique<TFormViewReport>();
    FLicense = std::make_unique<TFormLicense>();
    FAdvert = std::make_unique<TFormAdvert>();
    FPreferences = std::make_unique<TFormPreferences>(FMain.get());
    FAddGaugeWizard = std::make_unique<TFormAddGaugeWizard>(FMain.get());
    FWelcomeScreenWizard64 = std::make_unique<TFormWelcomeScreenWizard64>(FMain.get());
    FWelcomeScreenWizard128 = std::make_unique<TFormWelcomeScreenWizard128>(FMain.get());
    StartupImpl::ConnectWelcomeScreenWizards(*FMain, *FWelcomeScreenWizard64, *FWelcomeScreenWizard128);
    // Each registered gauge's node docks its connection panel.
    FMain->GaugePanelFactory = [](std::int32_t key, const QString &typeId) -> TDockedPane * {
        // Made without a parent and not kept here; the caller gets it through the return value.
        auto *panel = new TFormGaugeComms;
        panel->GaugeID = key;
        panel->GaugeTypeID = typeId;
        return panel;
    };
    // The file pane serves the Data folders and, in search mode, the Search node.
    // The batch viewer's "Reports" tab is the report preview; the toolbar's
    // Print, PDF, RTF and Mail are its actions.
    {
        TFormViewBatch *viewer = FLocal->FormViewBatch;
        TFormViewReport *preview = FViewReport.get();
        // The preview stays owned by this object and is only lent to the viewer. The tab, the two
        // callbacks and the actions set here must be withdrawn before the preview is freed.
        viewer->SetReportsTab(preview);
        viewer->OnReportBatchFile = [preview](std::shared_ptr<const TBatchFile> file) {
            if (file)
                preview->SetBatchFile(*file);
        };
        viewer->OnLoadReportChoices = [preview] { preview->LoadReportChoices(); };
        FLocal->SetReportActions(preview->ActionPrint, preview->ActionGeneratePDF, preview->ActionGenerateRTF,
                                 preview->ActionEmail);
    }
    FMain->SetNodePane(TPaneNode::Data, FLocal.get());
    // One pane serves two nodes, so both entries have to be cleared before it is freed.
    FMain->SetNodePane(TPaneNode::Search, FLocal.get());
    FMain->SetNodePane(TPaneNode::Reports, FReports.get());
    MakeRowanMonitor();
    {
        auto picker = std::make_unique<TFormDownloadBatches>(FMain.get());
        // The plain window pointer holds because Finish clears the shared dialogs before it frees
        // the window.
        picker->OnFolderChanged = [main = FMain.get()](const QString &folder, bool recurse) {
            main->SyncFolderNode(folder, recurse);
        };
        FSharedDialogs.push_back(std::move(picker));
        FSharedDialogs.push_back(std::make_unique<TFormSelectBatch>(FMain.get()));
        FSharedDialogs.push_back(std::make_unique<TFormAuthOptions>(FMain.get()));
        FSharedDialogs.push_back(std::make_unique<TFormDownloadTags>(FMain.get()));
        FSharedDialogs.push_back(std::make_unique<TFormSetInterval>(FMain.get()));
        FSharedDialogs.push_back(std::make_unique<TFormSelectGauge>(FMain.get()));
        FSharedDialogs.push_back(std::make_unique<TFormMiscUnit>(FMain.get()));
        // The viewer's "Advanced" drop-down over the window's analysis switches.
        auto advanced = std::make_unique<TFormAdvancedBatch>(
            TAdvancedActions{FMain->ActionCombineLinear, FMain->ActionAverage, FMain->PopupMenuAverage,
                             FMain->ActionSSPC, FMain->ActionDateAndTime},
            FMain.get());
        // The drop-down is freed with the shared dialogs while the viewer still lives; the guarded
        // pointer then turns this callback into a no-op.
        FLocal->FormViewBatch->Dialogs.ShowAdvanced = [panel = QPointer<TFormAdvancedBatch>(advanced.get())](
                                                          QWidget *button) {
            if (panel)
                panel->Open(button);
        };
        FSharedDialogs.push_back(std::move(advanced));
        FSharedDialogs.push_back(std::make_unique<TFormReorderColumns>(FMain.get()));
    }
    // The window borrows these forms; the unique pointers here remain the owners, and Finish
    // resets the borrowed ones to null.
    FMain->FormPleaseWait = FPleaseWait.get();
    FMain->FormAdvert = FAdvert.get();
    FMain->FormAbout = FAbout.get();
    FMain->FormPreferences = FPreferences.get();
    FMain->FormAddGaugeWizard = FAddGaugeWizard.get();
    // A hidden start shows no window, so the gauges and the tree are loaded by a direct call. The
    // request for a maximized window is taken only when the window is to be shown.
    if (FMain->Hidden())
        FMain->LoadGaugesAndTree();
    else if (TakeStartupShowMaximized())
        FMain->showMaximized();
    else
        FMain->show();
    return true;
}

void TTessalyProgram::Finish()
{
    if (!FMain)
        return;
    // Closed while the forms and callbacks are still in place, because handling the close may need
    // them.
    if (FMain->isVisible())
        FMain->close();
    // The window must not keep pointers to forms that are freed while it lives on.
    FMain->FormPreferences = nullptr;
    FMain->FormAddGaugeWizard = nullptr;
    FAddGaugeWizard.reset();
    FMain->ShowWelcomeScreenWizard = nullptr;
    FMain->OnCloseWelcomeScreenWizards = nullptr;
    FMain->OnGaugeConnectionEnded = nullptr;
    FWelcomeScreenWizard64.reset();
    FWelcomeScreenWizard128.reset();
    FSharedDialogs.clear();
    FPreferences.reset();
    FAdvert.reset();
    FLicense.reset();
    // The viewer gives the preview back before it goes.
    FLocal->SetReportActions(nullptr, nullptr, nullptr, nullptr);
    // Both callbacks hold a plain pointer to the preview, so they go before it does.
    FLocal->FormViewBatch->OnReportBatchFile = nullptr;
    FLocal->FormViewBatch->OnLoadReportChoices = nullptr;
    FLocal->FormViewBatch->SetReportsTab(nullptr);
    FViewReport.reset();
    FPropertyEditor.reset();
    FPleaseWait.reset();
    // The panes may be docked in the main window; the window gives them back.
    FMain->SetNodePane(TPaneNode::Gauges, nullptr);
    FRowanMonitor.reset();
    FMain->SetNodePane(TPaneNode::Data, nullptr);
    FMain->SetNodePane(TPaneNode::Search, nullptr);
    FMain->SetNodePane(TPaneNode::Reports, nullptr);
    // The list of reports lives inside the form freed next.
    FReportHost->SetMyReports(nullptr);
    FReports.reset();
    FPageDesign.reset();
    // Nothing may reach the window through the report host once it goes.
    SetReportHost(std::move(FPreviousReportHost));
    FReportHost.reset();
    FMain->FormPleaseWait = nullptr;
    FMain->FormAdvert = nullptr;
    FMain->FormAbout = nullptr;
    // Freed only after the preview has been taken out of its viewer and both of its nodes have
    // been cleared.
    FLocal.reset();
    FAbout.reset();
    // The callbacks of the dialogs and of the monitor held plain pointers to the window, and their
    // owners are gone by now.
    FMain.reset();
}

void TTessalyProgram::MakeRowanMonitor()
{
    FRowanMonitor = std::make_unique<TFormRowanMonitor>();
    // The callbacks below keep this plain pointer; it stays valid for them because Finish frees
    // the monitor before the window.
    TFormMain *main = FMain.get();
    FRowanMonitor->SetAddGaugeAction(main->ActionAddGauge);
    FRowanMonitor->OnShowGauge = [main](std::int32_t key) {
        QTreeWidgetItem *node = nullptr;
        {
            // The lock covers only the search. The node is selected after its release, so whatever
            // reacts to the new selection does not run under the gauge list's lock. An unknown
            // key, or a gauge without a node, changes nothing.
            std::lock_guard lock(GaugeList().LockObject());
            if (const TGaugeItem *gauge = GaugeList().FindByGaugeID(key))
                node = static_cast<QTreeWidgetItem *>(gauge->TreeNode);
        }
        if (node)
            main->TreeViewMain->setCurrentItem(node);
    };
    FRowanMonitor->OnFreeGauge = [main](std::int32_t key, QObject *panel, void *node) {
        main->FreeGaugePanelAndNode(key, panel, node);
    };
    // Asks the window to schedule the update of its actions, not to do it within the monitor's
    // callback.
    FRowanMonitor->OnGaugesChanged = [main] { main->ScheduleUpdateActions(); };
    FMain->SetNodePane(TPaneNode::Gauges, FRowanMonitor.get());
}

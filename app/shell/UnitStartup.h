#pragma once
// The program entry of Tessaly, in two halves so tests can run it without a
// message loop:
//
//   TTessalyProgram program;
//   if (program.Start(arguments))   // false: "LANGINIT" ended it
//       app.exec();
//   program.Finish();               // forms go, main window last; restart
#include <QStringList>

#include <memory>
#include <vector>

class TFormMain;
class TFormLocal;
class TFormAbout;
class TFormAdvert;
class TFormLicense;
class TFormPleaseWait;
class TFormPreferences;
class TFormAddGaugeWizard;
class TFormWelcomeScreenWizard;
class TFormPageDesign;
class TFormViewReport;
class TPaneReports;
class TAppReportHost;
class IReportHost;
class TFormRowanMonitor;
class QWidget;

// A switch word in any parameter "-word" or "/word", case ignored.
bool HasCommandSwitch(const QStringList &arguments, const QString &word);

// Start-up of the shared objects (printer, report model and items, gauge
// types and their threads, FTDI and Bluetooth layers, the fixed bitmap
// reader, the copy questions) and the reverse at the end. Once per process.
void InitializeProgramServices();
void FinalizeProgramServices();

// Sets up the localizer: language folder (made), program folder and the
// user-interface language; failures of the switch are swallowed.
void InitializeLanguage(const QStringList &arguments);
// Brings the language files installed with the program ("Tessaly/Languages"
// under the system data folder) into the user's language folder: a file
// that is missing there, or older than the installed one, is copied.
void InstallLanguageFiles(const QString &languageFolder);

class TTessalyProgram
{
public:
    TTessalyProgram();
    ~TTessalyProgram();
    // Everything before the message loop. False when "LANGINIT" ends the
    // program (no form is made).
    bool Start(const QStringList &arguments);
    // Frees the forms, the main window last (which may start the program again).
    void Finish();

    TFormMain *Main() const { return FMain.get(); }
    TFormLocal *Local() const { return FLocal.get(); }
    TFormAbout *About() const { return FAbout.get(); }
    TFormAdvert *Advert() const { return FAdvert.get(); }
    TFormLicense *License() const { return FLicense.get(); }
    TFormPleaseWait *PleaseWait() const { return FPleaseWait.get(); }
    TFormPreferences *Preferences() const { return FPreferences.get(); }
    TFormAddGaugeWizard *AddGaugeWizard() const { return FAddGaugeWizard.get(); }
    // The welcome-screen wizards for 128 x 64 and 128 x 128 screens.
    TFormWelcomeScreenWizard *WelcomeScreenWizard64() const { return FWelcomeScreenWizard64.get(); }
    TFormWelcomeScreenWizard *WelcomeScreenWizard128() const { return FWelcomeScreenWizard128.get(); }
    // The report windows: the manager docked for the "Reports" node, the
    // page design window it opens, and the report preview of the batch
    // viewer's "Reports" tab.
    TPaneReports *Reports() const { return FReports.get(); }
    TFormPageDesign *PageDesign() const { return FPageDesign.get(); }
    TFormViewReport *ViewReport() const { return FViewReport.get(); }
    TFormRowanMonitor *RowanMonitor() const { return FRowanMonitor.get(); }

private:
    void MakeRowanMonitor();
    std::unique_ptr<TFormMain> FMain;
    std::shared_ptr<TAppReportHost> FReportHost;
    std::shared_ptr<IReportHost> FPreviousReportHost;
    std::unique_ptr<TFormPageDesign> FPageDesign;
    std::unique_ptr<TPaneReports> FReports;
    std::unique_ptr<TFormViewReport> FViewReport;
    std::unique_ptr<TFormAbout> FAbout;
    std::unique_ptr<TFormLocal> FLocal;
    std::unique_ptr<TFormPleaseWait> FPleaseWait;
    std::unique_ptr<TFormLicense> FLicense;
    std::unique_ptr<TFormAdvert> FAdvert;
    std::unique_ptr<TFormPreferences> FPreferences;
    std::unique_ptr<TFormAddGaugeWizard> FAddGaugeWizard;
    std::unique_ptr<TFormWelcomeScreenWizard> FWelcomeScreenWizard64;
    std::unique_ptr<TFormWelcomeScreenWizard> FWelcomeScreenWizard128;
    std::unique_ptr<TFormRowanMonitor> FRowanMonitor;
    std::unique_ptr<QWidget> FPropertyEditor;
    // The one instance of each shared picker and small dialog (folder
    // picker, target-batch picker, the small gauge dialogs), reached
    // through their own accessors (FormDownloadBatches() ...).
    std::vector<std::unique_ptr<QWidget>> FSharedDialogs;
};

#pragma once
// "Add Gauge Wizard": registers new gauges. Bluetooth gauges come from a
// radio search (each with an optional pairing PIN, and registered Bluetooth
// gauges can be removed there), RS-232 gauges by type, COM port, baud rate
// and units, USB gauges from the attached FTDI adapters and the maker's USB
// devices. It works on a copy of the registered gauges; the main window
// applies the copy when the wizard closes with OK.
//
//   wizard.CurrentGauges.Assign(registered);
//   if (Prompts().ShowModal(wizard) == QDialog::Accepted) working.Assign(wizard.CurrentGauges);
//
// New gauges are appended with GaugeID 0; the caller gives them their keys.
// Navigation skips disabled pages both ways (a page is enabled by the
// connection type chosen): Bluetooth: welcome, connection type, search,
// selection, completed; RS-232: welcome, connection type, gauge type, COM
// port, completed; USB: welcome, connection type, USB, completed.
#include "comms/UnitCommsTimings.h"
#include "core/settings/UnitGaugeList.h"

#include <QWizard>
#include <QWizardPage>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;
class QTreeWidget;
class TAnimateBitmap;
class TThreadBlueToothSearch;

// A page of the wizard; what it needs of its wizard comes as functions.
class TGaugeWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    using QWizardPage::QWizardPage;
    std::function<bool()> Complete; // the Next (or Finish) button's state
    std::function<bool()> Validate; // run by Next (or Finish); false stays
    bool isComplete() const override { return Complete ? Complete() : true; }
    bool validatePage() override { return Validate ? Validate() : true; }
    void Changed() { Q_EMIT completeChanged(); }
};

class TFormAddGaugeWizard : public QWizard
{
    Q_OBJECT
public:
    enum TPage {
        PageWelcome,
        PageConnectionType,
        PageUSB,
        PageGaugeType,
        PageComPort,
        PageGaugeSearch,
        PageGaugeSelect,
        PageCompleted,
        PageCount
    };

    explicit TFormAddGaugeWizard(QWidget *parent = nullptr);
    ~TFormAddGaugeWizard() override;

    TGaugeList CurrentGauges;   // the registered gauges being edited
    TGaugeList AvailableGauges; // found by the search or the USB scan, not added
    std::unique_ptr<TThreadBlueToothSearch> Search;
    bool GaugesChanged = false;
    // The pauses of the Bluetooth searches the wizard starts.
    TCommsTimings SearchTimings;

    std::array<TGaugeWizardPage *, PageCount> Pages{};
    std::array<bool, PageCount> PageEnabled{};

    // Connection type.
    QAction *ActionBlueToothGauge;
    QAction *ActionSerialRS232Gauge;
    QAction *ActionUSBGauge;
    QRadioButton *RadioBlueTooth;
    QRadioButton *RadioSerial;
    QRadioButton *RadioUSB;
    // USB.
    QTreeWidget *ListViewUSBGauges;
    QLabel *ImageGaugeUSB;
    // Gauge type.
    QTreeWidget *ListViewGaugeTypes;
    QLabel *ImageGauge;
    // COM port.
    QWidget *PanelComPort;
    QComboBox *ComboBoxComPort;
    QWidget *PanelBaudRate;
    QComboBox *ComboBoxBaudRate;
    QWidget *PanelGaugeUnits;
    QComboBox *ComboBoxGaugeUnits;
    // Search and selection.
    TAnimateBitmap *AnimateBitmapSearch;
    QTreeWidget *ListViewAvailable;
    QTreeWidget *ListViewCurrent;
    QAction *ActionAdd;
    QAction *ActionRemove;
    QAbstractButton *ButtonSearchAgain;

    QTimer *TimerAllowBlueTooth;
    QTimer *TimerUSBDetect;

    int nextId() const override;
    // Back goes to the previous enabled page (not the page seen before).
    void GoBack();

    void FormShow();
    void TimerAllowBlueToothTimer();
    void StartSearch();
    void StopSearch();
    void SearchFinished();
    void FillSelectionLists();
    void ActionAddExecute();
    void ActionRemoveExecute();
    void ScanUsbGauges();
    void FillGaugeTypes();
    void GaugeTypeSelected();
    void FillComPorts();
    // Next on the COM port page: a new RS-232 gauge.
    bool AddSerialGauge();
    // Next on the USB page: the selected USB gauge.
    bool AddUsbGauge();
    void SearchAgain();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PageEntered(int id);
    void PageLeft(int id, int to);
    void ConnectionTypeChosen();
    bool FSuppressPageEvents = false;
    int FPage = -1;
};

// The program's one wizard (the first one made), or null.
TFormAddGaugeWizard *FormAddGaugeWizard();

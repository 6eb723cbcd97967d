// The add-gauge wizard: the RS-232 path page by page through its buttons,
// the gauge type page's units and baud rates, the USB scan of FTDI
// adapters and the maker's USB gauges, and the Bluetooth selection page
// with its PIN question.
#include "tests/app/GaugeAppTestSupport.h"

#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "comms/links/UnitFTDIDeviceCache.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "comms/ports/UnitComPortName.h"
#include "comms/ports/UnitFindVostrelDevice.h"
#include "platform/UnitD2xx.h"
#include "platform/UnitUsbInterface.h"
#include "tests/comms/FakeFtdiControl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace GaugeAppTest;

namespace AddGaugeWizardTest {

QStringList Texts(const QTreeWidget *list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

void SelectRow(QTreeWidget *list, const QString &text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text) {
            list->setCurrentItem(list->topLevelItem(i));
            list->topLevelItem(i)->setSelected(true);
            return;
        }
    ADD_FAILURE() << "no row " << text.toStdString();
}

struct TWizardRun
{
    TWizardRun()
    {
        // No Bluetooth stack and no FTDI library, whatever this machine has
        // and a program run before bound; a test that wants one binds it.
        FinalizeBlueToothStacks();
        SetD2xxLibraryFile(QStringLiteral("/nonexistent/libftd2xx.so"));
        LoadFTDILibrary();
        ComPortTable().Map(7, QStringLiteral("/dev/null"));
        Wizard.show();
    }
    ~TWizardRun()
    {
        Wizard.reject();
        SetD2xxLibraryFile(FtdiFile);
    }
    void Next() { Wizard.button(QWizard::NextButton)->click(); }
    void Back() { Wizard.button(QWizard::CustomButton1)->click(); }

    const QString FtdiFile = D2xxLibraryFile();
    TGaugeWorld World;
    TFormAddGaugeWizard Wizard;
};

} // namespace AddGaugeWizardTest

using namespace AddGaugeWizardTest;

// RS-232: welcome, connection type, gauge type, COM port, completed; each
// Next on the COM page appends a gauge named after its type and port.
TEST(AddGaugeWizard, SerialGaugePageByPage)
{
    TWizardRun r;
    TFormAddGaugeWizard &w = r.Wizard;
    EXPECT_EQ(w.currentId(), TFormAddGaugeWizard::PageWelcome);
    EXPECT_EQ(w.button(QWizard::NextButton)->text(), QStringLiteral("&Next >"));
    EXPECT_FALSE(w.button(QWizard::CustomButton1)->isVisible()) << "no Back on the welcome page";
    r.Next();
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageConnectionType);
    // No Bluetooth stack and no FTDI library here: the serial choice only.
    EXPECT_FALSE(w.RadioBlueTooth->isEnabled());
    EXPECT_TRUE(w.RadioSerial->isChecked()) << "RS-232 checked when there is no stack";
    EXPECT_FALSE(w.RadioUSB->isEnabled());
    r.Next();
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageGaugeType) << "the serial path skips USB";
    const QStringList types = Texts(w.ListViewGaugeTypes);
    EXPECT_TRUE(types.contains(QStringLiteral("Vostrel Aspen/4")));
    EXPECT_FALSE(types.contains(QStringLiteral("Mobile Device"))) << "a hidden type is not offered";
    QStringList descending = types;
    std::sort(descending.begin(), descending.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    EXPECT_EQ(types, descending) << "Z to A";
    EXPECT_FALSE(w.button(QWizard::NextButton)->isEnabled()) << "no type chosen";

    // A type with its own baud rates and units of a set.
    SelectRow(w.ListViewGaugeTypes, QStringLiteral("Vostrel Maple"));
    EXPECT_FALSE(w.PanelBaudRate->isHidden());
    EXPECT_EQ(w.ComboBoxBaudRate->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(w.PanelGaugeUnits->isHidden()) << "the Maple has its own units";
    Settings().GetSetting(QStringLiteral("BatchUnits"))->SetAsInteger(3);
    SelectRow(w.ListViewGaugeTypes, QStringLiteral("Vostrel Spruce"));
    EXPECT_TRUE(w.PanelBaudRate->isHidden());
    EXPECT_FALSE(w.PanelGaugeUnits->isHidden());
    EXPECT_EQ(w.ComboBoxGaugeUnits->count(), 2);
    EXPECT_EQ(w.ComboBoxGaugeUnits->currentData().toInt(), 3) << "the setting \"BatchUnits\" when offered";

    SelectRow(w.ListViewGaugeTypes, QStringLiteral("Vostrel Aspen/4"));
    EXPECT_FALSE(w.ImageGauge->pixmap().isNull());
    EXPECT_TRUE(w.button(QWizard::NextButton)->isEnabled());
    r.Next();
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageComPort);
    EXPECT_TRUE(w.PanelBaudRate->isHidden());
    EXPECT_TRUE(w.PanelGaugeUnits->isHidden());
    int com7 = -1;
    for (int i = 0; i < w.ComboBoxComPort->count(); ++i)
        if (ComPortNumber(w.ComboBoxComPort->itemText(i)) == 7)
            com7 = i;
    ASSERT_GE(com7, 0) << "the mapped port is offered";
    w.ComboBoxComPort->setCurrentIndex(com7);
    r.Next();
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageCompleted);
    EXPECT_FALSE(w.button(QWizard::CustomButton1)->isVisible()) << "Finish only";
    ASSERT_EQ(w.CurrentGauges.Count(), 1);
    const TGaugeItem *g = w.CurrentGauges.GetItem(0);
    EXPECT_EQ(g->Description, QStringLiteral("Vostrel Aspen/4 COM7"));
    EXPECT_EQ(g->GaugeTypeID, QStringLiteral("VOSTREL_ASPEN_MK4"));
    EXPECT_EQ(g->GaugeType, GaugeLink::RS232);
    EXPECT_EQ(g->Address, 7u);
    EXPECT_EQ(g->GaugeID, 0) << "the window gives the key";
    EXPECT_FALSE(g->AutoConnect);
    EXPECT_FALSE(g->Transient);

    // Back to the COM page and Next again: a second gauge.
    w.GoBack();
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageComPort);
    EXPECT_EQ(ComPortNumber(w.ComboBoxComPort->currentText()), 7) << "the port stays chosen";
    r.Next();
    EXPECT_EQ(w.CurrentGauges.Count(), 2);
    w.button(QWizard::FinishButton)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// The USB page: FTDI adapters whose description names a gauge type and
// the maker's USB gauges, those already registered left out; the selection
// kept across scans; Next adds the selected one for automatic connection.
TEST(AddGaugeWizard, UsbGaugesFromAdaptersAndTheMakersDevices)
{
    TFakeFtdi fake;
    ASSERT_TRUE(fake.Valid());
    fake.Reset();
    SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
    LoadFTDILibrary();
    ASSERT_TRUE(FTDILoaded());
    fake.Add("FT00A1", "Project Holly gauge");
    fake.Add("FT00B2", "Some other adapter");
    fake.Add("FT00C3", "Vostrel Rowan/3");
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
    ASSERT_EQ(RefreshFTDIDeviceList(nodes.data()), 3u);
    // The library goes again, so no other test sees it; the device cache stays.
    SetD2xxLibraryFile(QStringLiteral("/nonexistent/libftd2xx.so"));
    LoadFTDILibrary();

    TGaugeWorld world;
    SetUSBInterfaceRoots(QStringLiteral(TESSALY_FIXTURES "/sysfs-usb"), world.Env.Path(QStringLiteral("dev")));
    TFormAddGaugeWizard w;
    {
        TGaugeItem *known = w.CurrentGauges.Add();
        known->GaugeID = 1;
        known->GaugeType = GaugeLink::USB;
        known->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        known->USBID = QStringLiteral("AM4-000456");
    }
    w.show();
    w.ScanUsbGauges();
    const QStringList rows = Texts(w.ListViewUSBGauges);
    EXPECT_EQ(rows, QStringList({"Vostrel Rowan/3 FT00A1", "Vostrel Rowan/3 FT00C3", "Vostrel Aspen/4 ",
                                 "Vostrel Aspen/4 "}))
        << rows.join('|').toStdString();
    ASSERT_EQ(w.AvailableGauges.Count(), 4);
    EXPECT_EQ(w.AvailableGauges.GetItem(0)->GaugeType, GaugeLink::FTDI);
    EXPECT_EQ(w.AvailableGauges.GetItem(0)->GaugeTypeID, QString::fromLatin1(GaugeTypeIdHolly));
    EXPECT_EQ(w.AvailableGauges.GetItem(2)->GaugeType, GaugeLink::USB);
    EXPECT_EQ(w.AvailableGauges.GetItem(2)->USBID, QStringLiteral("AM4-000123"));
    EXPECT_EQ(w.AvailableGauges.GetItem(3)->USBID, QStringLiteral("AM4-000789")) << "the registered one is left out";

    SelectRow(w.ListViewUSBGauges, QStringLiteral("Vostrel Rowan/3 FT00C3"));
    EXPECT_FALSE(w.ImageGaugeUSB->pixmap().isNull());
    w.ScanUsbGauges(); // the rescan every 2 s
    ASSERT_EQ(w.ListViewUSBGauges->selectedItems().size(), 1);
    EXPECT_EQ(w.ListViewUSBGauges->selectedItems().front()->text(0), QStringLiteral("Vostrel Rowan/3 FT00C3"));
    ASSERT_TRUE(w.AddUsbGauge());
    ASSERT_EQ(w.CurrentGauges.Count(), 2);
    const TGaugeItem *added = w.CurrentGauges.GetItem(1);
    EXPECT_EQ(added->USBID, QStringLiteral("FT00C3"));
    EXPECT_EQ(added->Address, 0u);
    EXPECT_TRUE(added->AutoConnect);
    w.ScanUsbGauges();
    EXPECT_FALSE(Texts(w.ListViewUSBGauges).contains(QStringLiteral("Vostrel Rowan/3 FT00C3")))
        << "a device added in this run is not offered again";
    w.reject();
    SetUSBInterfaceRoots(QStringLiteral("/sys"), QStringLiteral("/dev"));
}

// The Bluetooth selection page: each added gauge asks its PIN (an empty
// one means no pairing); removing a registered gauge and adding it again
// keeps it; Next only once something changed.
TEST(AddGaugeWizard, BlueToothSelectionAsksThePinOfEachGaugeAdded)
{
    TGaugeWorld world;
    TFormAddGaugeWizard w;
    {
        TGaugeItem *known = w.CurrentGauges.Add();
        known->GaugeID = 3;
        known->GaugeType = GaugeLink::BlueTooth;
        known->Address = 0xA1;
        known->Description = QStringLiteral("Known");
        TGaugeItem *serial = w.CurrentGauges.Add();
        serial->GaugeID = 4;
        serial->GaugeType = GaugeLink::RS232;
        serial->Description = QStringLiteral("Serial");
        for (auto [address, name] : {std::pair{0xB2ull, "Vostrel-Aspen/4 7"}, std::pair{0xC3ull, "Vostrel Rowan/3 9"}}) {
            TGaugeItem *found = w.AvailableGauges.Add();
            found->Address = address;
            found->Description = QString::fromLatin1(name);
            found->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
            found->AutoConnect = true;
        }
    }
    w.FillSelectionLists();
    EXPECT_EQ(Texts(w.ListViewCurrent), QStringList{"Known"}) << "Bluetooth gauges only";
    EXPECT_EQ(Texts(w.ListViewAvailable), QStringList({"Vostrel-Aspen/4 7", "Vostrel Rowan/3 9"}));
    EXPECT_FALSE(w.ActionAdd->isEnabled());

    QStringList pins = {QStringLiteral("1234"), QString()};
    world.Env.Prompts->OnShowModal = [&pins](QDialog &dialog) {
        auto &auth = dynamic_cast<TFormAuthOptions &>(dialog);
        auth.EditPinCode->setText(pins.takeFirst());
    };
    w.ListViewAvailable->selectAll();
    EXPECT_TRUE(w.ActionAdd->isEnabled());
    w.ActionAdd->trigger();
    EXPECT_EQ(world.Env.Prompts->Dialogs, QStringList({"FormAuthOptions", "FormAuthOptions"}));
    ASSERT_EQ(w.CurrentGauges.Count(), 4);
    const TGaugeItem *rowan = w.CurrentGauges.GetItem(2); // from the last selected row to the first
    const TGaugeItem *aspen = w.CurrentGauges.GetItem(3);
    EXPECT_EQ(rowan->Description, QStringLiteral("Vostrel Rowan/3 9"));
    EXPECT_EQ(rowan->PinCode, QStringLiteral("1234"));
    EXPECT_TRUE(rowan->Authenticate);
    EXPECT_EQ(aspen->PinCode, QString());
    EXPECT_FALSE(aspen->Authenticate) << "an empty PIN: no pairing";
    EXPECT_EQ(aspen->GaugeID, 0);
    EXPECT_TRUE(w.GaugesChanged);
    EXPECT_EQ(w.AvailableGauges.Count(), 0);
    EXPECT_TRUE(FormAuthOptions() == nullptr || FormAuthOptions()->PinCode().isEmpty()) << "no PIN left in the dialog";

    // Cancel in the PIN question leaves the gauge available.
    w.ListViewCurrent->clearSelection();
    SelectRow(w.ListViewCurrent, QStringLiteral("Known"));
    EXPECT_TRUE(w.ListViewAvailable->selectedItems().isEmpty());
    w.ActionRemove->trigger();
    EXPECT_EQ(Texts(w.ListViewAvailable), QStringList{"Known"});
    SelectRow(w.ListViewAvailable, QStringLiteral("Known"));
    EXPECT_TRUE(w.ListViewCurrent->selectedItems().isEmpty()) << "selecting in one list clears the other";
    world.Env.Prompts->OnShowModal = nullptr;
    world.Env.Prompts->ModalResults = {QDialog::Rejected};
    w.ActionAdd->trigger();
    EXPECT_EQ(Texts(w.ListViewAvailable), QStringList{"Known"});
    SelectRow(w.ListViewAvailable, QStringLiteral("Known"));
    w.ActionAdd->trigger();
    ASSERT_EQ(w.CurrentGauges.Count(), 4);
    EXPECT_EQ(w.CurrentGauges.GetItem(3)->GaugeID, 3) << "removed and added again: the same registered gauge";
}

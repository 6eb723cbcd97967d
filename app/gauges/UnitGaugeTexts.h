/*
 * Defines the texts as compile-time records, each made of a number, the constant's own name as a
 * string, and the English wording. Being inline, a record is one object however many sources
 * include the header. Numbers rise within a block for each window group, with gaps between the
 * blocks, and no number occurs twice. Some texts are patterns that the caller must fill, in two
 * styles: %s and %d, or Qt's %1. A few records are not wording at all but picture names that
 * GaugeBitmap knows.
 */
#pragma once
// Texts of the gauge windows: the small gauge dialogs, the target-batch
// picker, the connection panel, the add-gauge wizard and the gauge actions.
#include "platform/UnitResString.h"

// Small gauge dialogs.
inline constexpr TResStringRec SAuthOptionsTitle{42100, "SAuthOptionsTitle", "Authentication Options"};
// Ends in a colon because it stands before an input; SPinCode is the same term without one.
inline constexpr TResStringRec SEnterPinCode{42101, "SEnterPinCode", "Enter Pin Code:"};
// The pictures of the PIN dialog by gauge type (names of pictures, so that
// each language can show its own).
inline constexpr TResStringRec SPictureAuthAspenMk4{42102, "SPictureAuthAspenMk4", "GAUGE_EN_ASPENMK4"};
// GaugeBitmap compares this name whole. It lacks the "IDB_GAUGE_" prefix and does not start with
// "ROWAN", so the family table would not find it; a changed name without its own branch there
// gives a grey gauge labelled with the name itself.
inline constexpr TResStringRec SPictureAuthRowan{42103, "SPictureAuthRowan", "GAUGE_EN_ROWAN"};
// Also the beginning of the two names above, which does no harm since GaugeBitmap tests the fixed
// names for equality, not by their start.
inline constexpr TResStringRec SPictureAuthOther{42104, "SPictureAuthOther", "GAUGE_EN"};
// Selects the drawn strip Menu, Setup, Bluetooth, PIN. The words in that strip are fixed in the
// drawing code, so translating this record can only choose another picture, not change them.
inline constexpr TResStringRec SPicturePinPath{42105, "SPicturePinPath", "PATH_EN"};
inline constexpr TResStringRec SInitialTagsTitle{42106, "SInitialTagsTitle", "Initial Tags"};
inline constexpr TResStringRec STagName{42107, "STagName", "Tag Name"};
inline constexpr TResStringRec STagValue{42108, "STagValue", "Tag Value"};
inline constexpr TResStringRec SAddCustomTag{42109, "SAddCustomTag", "Add Custom Tag"};
inline constexpr TResStringRec SDeleteTagQuestion{42110, "SDeleteTagQuestion",
                                                  "Are you sure you want to delete this tag?"};
inline constexpr TResStringRec SLoggingIntervalTitle{42111, "SLoggingIntervalTitle", "Logging Interval"};
inline constexpr TResStringRec SLoggingInterval{42112, "SLoggingInterval", "Logging Interval:"};
inline constexpr TResStringRec SLimitBatchReadings{42113, "SLimitBatchReadings", "Limit Batch Readings:"};
// SSelectGauge in the wizard block has the same wording under another number; a change meant for
// both has to be made twice.
inline constexpr TResStringRec SSelectGaugeTitle{42114, "SSelectGaugeTitle", "Select Gauge"};
inline constexpr TResStringRec SSelectGaugeText{42115, "SSelectGaugeText",
                                                "Select gauge to transfer individual readings from"};
inline constexpr TResStringRec SNoGauge{42116, "SNoGauge", "No Gauge"};
inline constexpr TResStringRec SNewTag{42117, "SNewTag", "New Tag"};

// Target-batch picker.
inline constexpr TResStringRec SSelectBatchTitle{42130, "SSelectBatchTitle", "Select Batch"};
inline constexpr TResStringRec SNew{42131, "SNew", "New"};
inline constexpr TResStringRec SNewBatch{42132, "SNewBatch", "New Batch"};
inline constexpr TResStringRec SDelete{42133, "SDelete", "Delete"};
inline constexpr TResStringRec SRename{42134, "SRename", "Rename"};
// Takes one string, the folder name. The wording warns that the contents go too, which the
// question for a single file below does not need.
inline constexpr TResStringRec SDeleteFolderQuestion{
    42135, "SDeleteFolderQuestion", "Are you sure you want to remove the folder named '%s' and all its contents?"};
inline constexpr TResStringRec SDeleteFileQuestion{42136, "SDeleteFileQuestion", "Are you sure you want to delete '%s'?"};
// Takes an integer where the two questions above take a name: 3 gives "these 3 items". The plural
// is fixed, so the pattern reads properly from two items up.
inline constexpr TResStringRec SDeleteItemsQuestion{42137, "SDeleteItemsQuestion",
                                                    "Are you sure you want to delete these %d items?"};
// Qt style, to be filled with QString::arg. The %s patterns above need printf-style formatting
// instead; arg would find no place marker in them and leave them unchanged.
inline constexpr TResStringRec SCannotWriteBatch{42138, "SCannotWriteBatch", "The batch file \"%1\" could not be written."};

// Connection panel.
inline constexpr TResStringRec SStatusConnecting{42150, "SStatusConnecting", "Connnecting"};
// The four status texts stand in the order of IGaugePanelLink::ConnectionStatus(): 42150 belongs
// to state 0, 42151 to 1, 42152 to 2 and 42153 to 3. Keep that order when editing, so that the
// list can be read against the states.
inline constexpr TResStringRec SStatusConnected{42151, "SStatusConnected", "Connected"};
inline constexpr TResStringRec SStatusDisconnecting{42152, "SStatusDisconnecting", "Disconnecting"};
inline constexpr TResStringRec SStatusDisconnected{42153, "SStatusDisconnected", "Disconnected"};
inline constexpr TResStringRec SGaugeBatches{42154, "SGaugeBatches", "Gauge Batches"};
inline constexpr TResStringRec SGaugeSettings{42155, "SGaugeSettings", "Gauge Settings"};
inline constexpr TResStringRec SBatchID{42156, "SBatchID", "Batch ID"};
inline constexpr TResStringRec SNoOfReadings{42157, "SNoOfReadings", "No. of Readings"};
inline constexpr TResStringRec SBatchTransferInstructions{42158, "SBatchTransferInstructions",
                                                          "Batch Transfer Instructions"};
inline constexpr TResStringRec SLinkedBatchText{42159, "SLinkedBatchText",
                                                "Individual Readings are being stored into the following batch"};
inline constexpr TResStringRec SPinCode{42160, "SPinCode", "Pin Code"};
inline constexpr TResStringRec SComPort{42161, "SComPort", "Com Port"};
inline constexpr TResStringRec SBaudRateLive{42162, "SBaudRateLive", "Baud Rate for individual readings"};
inline constexpr TResStringRec SGaugeUnits{42163, "SGaugeUnits", "Gauge Units"};
inline constexpr TResStringRec SAutoConnect{42164, "SAutoConnect", "Automatically connect when gauge is in range"};
// Adjacent literals are joined without anything between them, so the space before the closing
// quote of the first piece is what separates "to" from "disable".
inline constexpr TResStringRec SAutoConnectText{
    42165, "SAutoConnectText",
    "Specify whether Tessaly will periodically check to see if added gauges are within range. You may wish to "
    "disable this feature on laptops due to power usage."};
inline constexpr TResStringRec SGaugeLabel{42166, "SGaugeLabel", "Gauge:"};
inline constexpr TResStringRec SConnectionLabel{42167, "SConnectionLabel", "Connection:"};
inline constexpr TResStringRec SStatusLabel{42168, "SStatusLabel", "Status:"};
inline constexpr TResStringRec STypeLabel{42169, "STypeLabel", "Type:"};
// SActionDownload repeats this word for the main window's action. They are separate records, so
// rewording only one makes the panel and the window differ.
inline constexpr TResStringRec SDownload{42170, "SDownload", "Download"};
inline constexpr TResStringRec SViewLinkedBatch{42171, "SViewLinkedBatch", "View the linked batch"};
inline constexpr TResStringRec SRemoveBatchLink{42172, "SRemoveBatchLink", "Remove link to batch"};
// The escape spells the registered sign in plain ASCII, so the encoding of the source file does
// not matter. It takes exactly four hex digits, so letters may follow it directly.
inline constexpr TResStringRec SConnectionBlueTooth{42173, "SConnectionBlueTooth", "Bluetooth\u00AE"};
inline constexpr TResStringRec SConnectionActiveSync{42174, "SConnectionActiveSync", "ActiveSync"};
// Takes only the port number: 3 gives "RS232 COM3". SGaugeDescriptionCom below takes a string
// first and then the number.
inline constexpr TResStringRec SConnectionRS232{42175, "SConnectionRS232", "RS232 COM%d"};
inline constexpr TResStringRec SConnectionUSB{42176, "SConnectionUSB", "USB"};
// Two strings, filled in order: the first stands before the separator, the second after it. A
// translation must keep both markers and their order, since plain %s markers cannot be swapped.
inline constexpr TResStringRec SGaugeError{42177, "SGaugeError", "%s :-  %s"};
// The pair of line breaks leaves an empty line between the statement and the question. The
// question must stay one that yes or no can answer.
inline constexpr TResStringRec SPortInUse{
    42178, "SPortInUse",
    "Other gauges are connected to this communications port.\r\n\r\nWould you like to disconnect these gauges now?"};
// Takes the file name, without a need for the caller to add quotes, as they are part of the
// pattern.
inline constexpr TResStringRec SReplaceFile{
    42179, "SReplaceFile",
    "The folder already contains a file named '%s'\r\n\r\nWould you like to replace the existing file?"};
inline constexpr TResStringRec SInvalidGaugeKind{42180, "SInvalidGaugeKind", "Invalid Gauge Type"};
inline constexpr TResStringRec SGaugeDescriptionCom{42181, "SGaugeDescriptionCom", "%s COM%d"};
// Qt style again. The message states that the batch was not saved, so it fits only where the batch
// is really skipped, not where a replacement name is chosen.
inline constexpr TResStringRec SBatchNameSkipped{
    42182, "SBatchNameSkipped", "The gauge's batch \"%1\" has no name that can be used as a file name; it was not saved."};

// Add-gauge wizard.
inline constexpr TResStringRec SAddGaugeWizardTitle{42200, "SAddGaugeWizardTitle", "Add Gauge Wizard"};
// From here most wizard pages have a pair of records: a heading, and an explanation under the same
// name with "Text" added. Add both when a page is added.
inline constexpr TResStringRec SWizardWelcome{42201, "SWizardWelcome", "Welcome to the Add Gauge Wizard"};
inline constexpr TResStringRec SWizardWelcomeText{
    42202, "SWizardWelcomeText",
    "This wizard will allow you to add gauges to Tessaly. Please switch on any gauges you wish to add to Tessaly."};
inline constexpr TResStringRec SWizardConnectionType{42203, "SWizardConnectionType", "Connection Type"};
inline constexpr TResStringRec SWizardConnectionTypeText{
    42204, "SWizardConnectionTypeText", "Select the method you wish to use to connect to the gauge"};
inline constexpr TResStringRec SWizardUSB{42205, "SWizardUSB", "Connected Gauges"};
inline constexpr TResStringRec SWizardUSBText{42206, "SWizardUSBText",
                                              "Select the gauge from the currently connected USB gauges"};
inline constexpr TResStringRec SWizardGaugeType{42207, "SWizardGaugeType", "Gauge Type"};
inline constexpr TResStringRec SWizardGaugeTypeText{42208, "SWizardGaugeTypeText",
                                                    "Select the type of gauge you wish to add"};
inline constexpr TResStringRec SWizardComPort{42209, "SWizardComPort", "RS232 Communications Setup"};
inline constexpr TResStringRec SWizardComPortText{42210, "SWizardComPortText", "Select the communications port"};
inline constexpr TResStringRec SWizardSearch{42211, "SWizardSearch", "Gauge Search"};
inline constexpr TResStringRec SWizardSearchText{42212, "SWizardSearchText",
                                                 "The wizard will search for available gauges"};
inline constexpr TResStringRec SWizardSelect{42213, "SWizardSelect", "Gauge Selection"};
inline constexpr TResStringRec SWizardSelectText{42214, "SWizardSelectText", "Select the gauges you wish to use"};
// Holds heading and instruction in one record, with an empty line between. It mentions Finish by
// name, so it has to follow any change to SWizardFinish.
inline constexpr TResStringRec SWizardCompleted{42215, "SWizardCompleted",
                                                "The wizard is complete.\r\n\r\nClick Finish to return."};
// The ampersand marks the next letter as the keyboard shortcut in a Qt button, here Alt+B, and is
// not shown. Back, Next and Finish use B, N and F; a translation should keep the three letters
// different.
inline constexpr TResStringRec SWizardBack{42216, "SWizardBack", "< &Back"};
inline constexpr TResStringRec SWizardNext{42217, "SWizardNext", "&Next >"};
inline constexpr TResStringRec SWizardFinish{42218, "SWizardFinish", "&Finish"};
inline constexpr TResStringRec SWizardCancel{42219, "SWizardCancel", "Cancel"};
inline constexpr TResStringRec SBlueToothGauge{42220, "SBlueToothGauge", "Bluetooth\u00AE Gauge"};
inline constexpr TResStringRec SSerialGauge{42221, "SSerialGauge", "Serial RS232 Gauge"};
inline constexpr TResStringRec SUSBGauge{42222, "SUSBGauge", "USB Gauge"};
inline constexpr TResStringRec SBlueToothGaugeText{42223, "SBlueToothGaugeText",
                                                   "The gauge is a Bluetooth\u00AE compatible wireless device."};
inline constexpr TResStringRec SSerialGaugeText{42224, "SSerialGaugeText", "The gauge connects to the serial port."};
inline constexpr TResStringRec SUSBGaugeText{42225, "SUSBGaugeText", "The gauge connects to the usb port."};
inline constexpr TResStringRec SSelectGauge{42226, "SSelectGauge", "Select Gauge"};
inline constexpr TResStringRec SDescription{42227, "SDescription", "Description"};
inline constexpr TResStringRec SSelectGaugeType{42228, "SSelectGaugeType", "Select Gauge Type"};
inline constexpr TResStringRec SType{42229, "SType", "Type"};
inline constexpr TResStringRec SComPortText{42230, "SComPortText", "Select the serial port the gauge is connected to."};
inline constexpr TResStringRec SBaudRate{42231, "SBaudRate", "Baud Rate"};
inline constexpr TResStringRec SBaudRateText{42232, "SBaudRateText",
                                             "Select the baud rate used for individual reading mode"};
inline constexpr TResStringRec SGaugeUnitsText{42233, "SGaugeUnitsText",
                                               "Specify the measurment units used by the gauge"};
inline constexpr TResStringRec SPleaseWaitDots{42234, "SPleaseWaitDots", "Please wait...."};
inline constexpr TResStringRec SAvailableGauges{42235, "SAvailableGauges", "Available Gauges"};
inline constexpr TResStringRec SCurrentGauges{42236, "SCurrentGauges", "Current Gauges"};
// The arrows of this caption and the next suit a layout with the available gauges on the left and
// the current ones on the right. Mirroring the lists means turning both arrows.
inline constexpr TResStringRec SAddGaugeButton{42237, "SAddGaugeButton", "Add >"};
inline constexpr TResStringRec SRemoveGaugeButton{42238, "SRemoveGaugeButton", "< Remove"};
inline constexpr TResStringRec SSearchAgain{42239, "SSearchAgain", "Search Again"};
// Quotes the caption of SSearchAgain; translate the two together, or the hint will send the user
// to a button that is not there.
inline constexpr TResStringRec SSearchAgainHint{
    42240, "SSearchAgainHint",
    "If you don't see the gauge that you want to add, make sure that it is turned on and click Search Again"};
// Only joins two strings with a space. It is still a record, so a translation can alter the
// separator.
inline constexpr TResStringRec SUsbDescription{42241, "SUsbDescription", "%s %s"};

// Gauge actions of the main window.
inline constexpr TResStringRec SRemoveGaugeQuestion{42260, "SRemoveGaugeQuestion",
                                                    "Are you sure you wish to remove the gauge?"};
// Contains the product name, as do SAutoConnectText and SWizardWelcomeText. None of them takes it
// from the application name set in main, so a new name must be entered in each.
inline constexpr TResStringRec SHandheldName{42261, "SHandheldName", "Tessaly Mobile"};
inline constexpr TResStringRec SActionRemoveGauge{42262, "SActionRemoveGauge", "Remove Gauge"};
inline constexpr TResStringRec SActionConnect{42263, "SActionConnect", "Connect"};
inline constexpr TResStringRec SActionDisconnect{42264, "SActionDisconnect", "Disconnect"};
inline constexpr TResStringRec SActionDownload{42265, "SActionDownload", "Download"};
// The dots follow the usual menu convention that the command opens a window before it does
// anything.
inline constexpr TResStringRec SActionWelcomeScreen{42266, "SActionWelcomeScreen", "Welcome Screen..."};

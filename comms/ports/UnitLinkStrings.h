/*
 * Defines the message texts of the communication links as compile-time records, each with an
 * identifier, its own name as text and the English wording. Code hands a record to
 * LoadResStringCached to get the text to show or to raise. The identifiers form separate runs with
 * gaps between them: general messages from 11000, Bluetooth messages from 11010, Bluetooth stack
 * names from 11020 and FTDI errors from 11030. As inline constants the records have one address in
 * the whole program, so a table can hold pointers to them, as RaiseFTDIError does.
 */
#pragma once
// Messages of the serial, USB, FTDI and Bluetooth links (identifier block
// 11000-11999).
#include "platform/UnitResString.h"

namespace LinkStrings {

// The serial driver raises this when a port cannot be opened or refuses a baud rate, and the
// print-stream thread reports it when the device is gone. It is a separate record from SFTError,
// whose wording differs only in case and full stop.
inline constexpr TResStringRec SCommunicationsError{11000, "SCommunicationsError", "Communications Error"};
inline constexpr TResStringRec SUnexpectedComEnumError{11001, "SUnexpectedComEnumError",
                                                       "Unexpected error enumerating com ports"};

inline constexpr TResStringRec SBTUnableRadioInfo{11010, "SBTUnableRadioInfo",
                                                  "Bluetooth\u00AE Error: (Unable to get radio information)"};
inline constexpr TResStringRec SBTUnableSetupConnection{
    11011, "SBTUnableSetupConnection", "Bluetooth\u00AE Error: (Unable to setup connection with device)"};
inline constexpr TResStringRec SBTReadTimeout{11012, "SBTReadTimeout", "Bluetooth\u00AE Error: (Read Timeout)"};
inline constexpr TResStringRec SBTUnableAuthenticate{11013, "SBTUnableAuthenticate",
                                                     "Bluetooth\u00AE Error: (Unable to authenticate)"};
inline constexpr TResStringRec SBTNoCapability{11014, "SBTNoCapability",
                                               "There is no Bluetooth\u00AE wireless capablilty available."};
// A progress text, not an error, though it shares the run of the Bluetooth messages.
inline constexpr TResStringRec SBTSearching{11015, "SBTSearching", "Searching for Vostrel gauges..."};

// This run holds labels for Bluetooth stacks, with SBTStackNone for the case without one; none of
// them is an error text.
inline constexpr TResStringRec SBTStackNone{11020, "SBTStackNone", "No Bluetooth\u00AE"};
inline constexpr TResStringRec SBTStackMicrosoft{11021, "SBTStackMicrosoft", "Microsoft Bluetooth\u00AE"};
inline constexpr TResStringRec SBTStackWidcomm{11022, "SBTStackWidcomm", "Widcomm Bluetooth\u00AE"};
inline constexpr TResStringRec SBTStackIVT{11023, "SBTStackIVT", "IVT Bluetooth\u00AE"};
inline constexpr TResStringRec SBTStackToshiba{11024, "SBTStackToshiba", "Toshiba Bluetooth\u00AE"};

// The fallback of RaiseFTDIError for a status beyond its table. In this run the identifier is
// 11030 plus the FTDI status, so status 4 belongs to 11034 and status 16 to 11046. The lookup goes
// through the table and not through this sum, so a changed identifier alone does not move a text
// to another status.
inline constexpr TResStringRec SFTError{11030, "SFTError", "Communications error."};
inline constexpr TResStringRec SFTInvalidHandle{11031, "SFTInvalidHandle", "Communications error - Invalid handle."};
inline constexpr TResStringRec SFTDeviceNotFound{11032, "SFTDeviceNotFound",
                                                 "Communications error - Device not found."};
inline constexpr TResStringRec SFTDeviceNotOpened{11033, "SFTDeviceNotOpened",
                                                  "Communications error - Device not opened."};
inline constexpr TResStringRec SFTIoError{11034, "SFTIoError", "Communications error - General IO error."};
inline constexpr TResStringRec SFTInsufficientResources{11035, "SFTInsufficientResources",
                                                        "Communications error - Insufficient resources."};
inline constexpr TResStringRec SFTInvalidParameter{11036, "SFTInvalidParameter",
                                                   "Communications error - Invalid parameter."};
inline constexpr TResStringRec SFTInvalidBaudRate{11037, "SFTInvalidBaudRate",
                                                  "Communications error - Invalid baud rate."};
inline constexpr TResStringRec SFTNotOpenedForErase{11038, "SFTNotOpenedForErase",
                                                    "Communications error - Device not opened for erase."};
inline constexpr TResStringRec SFTNotOpenedForWrite{11039, "SFTNotOpenedForWrite",
                                                    "Communications error - Device not opened for write."};
inline constexpr TResStringRec SFTFailedToWrite{11040, "SFTFailedToWrite", "Communications error - Failed to write."};
inline constexpr TResStringRec SFTEepromReadFailed{11041, "SFTEepromReadFailed",
                                                   "Communications error - EEPROM read failed."};
inline constexpr TResStringRec SFTEepromWriteFailed{11042, "SFTEepromWriteFailed",
                                                    "Communications error - EEPROM write failed."};
inline constexpr TResStringRec SFTEepromEraseFailed{11043, "SFTEepromEraseFailed",
                                                    "Communications error - EEPROM erase failed."};
inline constexpr TResStringRec SFTEepromNotPresent{11044, "SFTEepromNotPresent",
                                                   "Communications error - EEPROM not present."};
inline constexpr TResStringRec SFTEepromNotProgrammed{11045, "SFTEepromNotProgrammed",
                                                      "Communications error - EEPROM not programmed."};
// Belongs to status 16, the end of the table in RaiseFTDIError. A text for a further status needs
// a record here and a new last entry there.
inline constexpr TResStringRec SFTInvalidArgs{11046, "SFTInvalidArgs", "Communications error - Invalid arguments."};

} // namespace LinkStrings

/*
 * Receives the stack's answers to an inquiry or a service search and keeps them for the thread
 * that asked. A caller starts an operation, blocks in the matching wait, and then reads the counts
 * or the chosen record. The overridden notifications arrive on other threads, so a lock guards the
 * found devices and counts, and two events wake the waits.
 */
#pragma once
// Inquiry and service discovery: collects the devices that answer an
// inquiry, and finds the best serial port service record of one device.
#include "tarnlink/UnitTarnlinkSync.h"
#include "tarnlink/UnitWidcommSdk.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The serial port service class {00001101-0000-1000-8000-00805F9B34FB}.
inline constexpr Wbt::TGuid SerialPortServiceClass = {0x00001101, 0x0000, 0x1000,
                                                      {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
inline constexpr std::uint16_t AttrServiceClassIdList = 0x0001;
// The short form of the class above: its first field, 0x00001101, carries the same number.
inline constexpr std::uint16_t UuidSerialPort = 0x1101;
inline constexpr std::uint16_t UuidDialUpNetworking = 0x1103;

class CBtServiceSelection : public CBtIf
{
public:
    static constexpr int MaxFoundDevices = 255;
    static constexpr int InitialRecordCapacity = 12;
    static constexpr int RecordCapacityStep = 5;

    // FindSerialService results.
    enum { Found = 0, DiscoveryNotStarted = 3, NoSerialRecord = 4, NoRecordScores = 5 };

    struct TFoundDevice
    {
        Wbt::TBdAddr Address;
        std::uint8_t Name[Wbt::NameLength]; // not necessarily zero-terminated
    };

    explicit CBtServiceSelection(const TBtServiceSelectionTimings &timings = {});
    ~CBtServiceSelection() override;

    bool StartInquiry();
    bool WaitInquiry(int ms);
    void StopInquiry();
    // serviceClass may be null: Tarnlink::InRange passes none, since any record will do as a sign
    // of life there.
    bool StartDiscovery(const Wbt::TBdAddr &address, const Wbt::TGuid *serviceClass);
    void WaitDiscovery();
    void SetTarget(const Wbt::TBdAddr &address);
    int FindSerialService(const CSdpDiscoveryRec *&record);
    void SelectBestRecord();
    static int ScoreServiceRecord(const CSdpDiscoveryRec &record);

    // Valid once the inquiry has been stopped.
    int FoundCount() const;
    // Returns a copy, so the caller can read it without holding FLock.
    TFoundDevice FoundDevice(int index) const;
    std::uint16_t DiscoveryCount() const;
    const CSdpDiscoveryRec *ChosenRecord() const { return FChosenRecord; }
    int RecordCount() const { return FRecordCount; }
    int RecordCapacity() const { return FRecordCapacity; }

protected:
    void OnDeviceResponded(const Wbt::TBdAddr &address, const std::uint8_t *deviceClass, const std::uint8_t *name,
                           bool connected) override;
    void OnInquiryComplete(bool success, std::int16_t responses) override;
    void OnDiscoveryComplete(std::uint16_t records) override;

private:
    const TBtServiceSelectionTimings FTimings;
    // The notifications write these on the stack's threads.
    mutable std::mutex FLock;
    // Fixed storage, with valid indexes from 0 to 254.
    TFoundDevice FFoundDevices[MaxFoundDevices];
    int FFoundCount = 0;
    std::uint16_t FDiscoveryCount = 0;

    const CSdpDiscoveryRec *FChosenRecord = nullptr;
    // Stays set until reset, so a completion that comes before the wait begins is not lost.
    TTarnlinkEvent FDiscoveryDone;
    TTarnlinkEvent FInquiryDone;
    Wbt::TBdAddr FTarget{};
    int FRecordCount = 0;
    int FRecordCapacity = InitialRecordCapacity;
    std::unique_ptr<CSdpDiscoveryRec[]> FRecords;
};

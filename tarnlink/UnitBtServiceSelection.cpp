/*
 * Runs device inquiries and service searches over the Bluetooth stack and picks the best serial
 * service of a target device. Each search resets an event and a counter, starts the stack, and
 * lets the caller wait until a notification sets the event. The notifications and the getters
 * share the found devices and counters under FLock. SetTarget has to come before
 * FindSerialService, which searches, reads the records and scores them.
 */
#include "tarnlink/UnitBtServiceSelection.h"

#include <cstring>

CBtServiceSelection::CBtServiceSelection(const TBtServiceSelectionTimings &timings)
    : FTimings(timings), FFoundDevices{}, FRecords(std::make_unique<CSdpDiscoveryRec[]>(InitialRecordCapacity))
{
}

CBtServiceSelection::~CBtServiceSelection()
{
    // Before the members the notifications write go.
    Detach();
}

bool CBtServiceSelection::StartInquiry()
{
    // Reset before the start, because the completion may arrive before the start call returns; a
    // later reset would wipe it out and the wait would run to its time-out.
    FInquiryDone.Reset();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FFoundCount = 0;
    }
    // The lock is already released here, so a notification that comes at once can take it.
    return CBtIf::StartInquiry();
}

bool CBtServiceSelection::WaitInquiry(int ms)
{
    return FInquiryDone.Wait(ms);
}

void CBtServiceSelection::StopInquiry()
{
    CBtIf::StopInquiry();
}

bool CBtServiceSelection::StartDiscovery(const Wbt::TBdAddr &address, const Wbt::TGuid *serviceClass)
{
    FDiscoveryDone.Reset();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FDiscoveryCount = 0;
    }
    return CBtIf::StartDiscovery(address, serviceClass);
}

void CBtServiceSelection::WaitDiscovery()
{
    FDiscoveryDone.Wait(FTimings.DiscoveryWaitMs);
}

void CBtServiceSelection::SetTarget(const Wbt::TBdAddr &address)
{
    FTarget = address;
}

// Sets record only when it returns Found. The pointer leads into FRecords, so it is good only
// until the next call, which overwrites or replaces that array.
int CBtServiceSelection::FindSerialService(const CSdpDiscoveryRec *&record)
{
    if (!StartDiscovery(FTarget, &SerialPortServiceClass))
        return DiscoveryNotStarted;
    WaitDiscovery(); // a time-out is not an error: read what is there
    FRecordCount = ReadDiscoveryRecords(FTarget, FRecordCapacity, FRecords.get(), &SerialPortServiceClass);
    // A full array may mean that more records are waiting, so it grows and is read again without a
    // new search. With room for 20, a count of 20 causes another round and 19 ends the loop.
    while (FRecordCount == FRecordCapacity) {
        // Cleared first, since it may point into the array that the next lines free.
        FChosenRecord = nullptr;
        FRecordCapacity += RecordCapacityStep;
        FRecords = std::make_unique<CSdpDiscoveryRec[]>(static_cast<std::size_t>(FRecordCapacity));
        FRecordCount = ReadDiscoveryRecords(FTarget, FRecordCapacity, FRecords.get(), &SerialPortServiceClass);
    }
    if (FRecordCount == 0)
        return NoSerialRecord;
    SelectBestRecord();
    if (!FChosenRecord)
        return NoRecordScores;
    record = FChosenRecord;
    return Found;
}

void CBtServiceSelection::SelectBestRecord()
{
    FChosenRecord = nullptr;
    int best = 0;
    for (int i = 0; i < FRecordCount; ++i) {
        const int score = ScoreServiceRecord(FRecords[static_cast<std::size_t>(i)]);
        // Strictly greater, starting from 0: records scoring 0 are never chosen and the first of
        // equals wins. Scores 10, 15, 15 select the second record.
        if (score > best) {
            best = score;
            FChosenRecord = &FRecords[static_cast<std::size_t>(i)];
        }
    }
}

int CBtServiceSelection::ScoreServiceRecord(const CSdpDiscoveryRec &record)
{
    bool serial = false;
    bool dialUp = false;
    if (const Wbt::TSdpAttribute *list = record.FindAttribute(AttrServiceClassIdList)) {
        // The reported count may exceed the fixed element array, so the loop stops at whichever is
        // smaller.
        const int count = list->Count < Wbt::MaxElements ? list->Count : Wbt::MaxElements;
        for (int i = 0; i < count; ++i) {
            const Wbt::TSdpElement &e = list->Elements[i];
            // Only UUIDs in the 2-byte form are compared; longer forms are passed over.
            if (e.Type != Wbt::ElementUuid || e.Length != 2)
                continue;
            if (e.Value.U16 == UuidSerialPort)
                serial = true;
            else if (e.Value.U16 == UuidDialUpNetworking)
                dialUp = true;
        }
    }
    const char *name = record.ServiceName();
    const bool tolva = std::strstr(name, "Tolva") != nullptr;
    const bool pcSuite = std::strstr(name, "Nokia PC Suite") != nullptr;
    // Tested before the exclusion below, so a serial record whose name contains both strings still
    // scores 15.
    if (serial && tolva)
        return 15;
    if (serial && !pcSuite)
        return 10;
    // Also reached by a serial record that the name test excluded, which scores 5 if it lists
    // dial-up as well and 0 otherwise.
    if (dialUp)
        return 5;
    return 0;
}

int CBtServiceSelection::FoundCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FFoundCount;
}

CBtServiceSelection::TFoundDevice CBtServiceSelection::FoundDevice(int index) const
{
    std::lock_guard<std::mutex> lock(FLock);
    // Returns a copy, so the caller can use it after the lock is gone. The index is not checked
    // and has to be below FoundCount().
    return FFoundDevices[index];
}

std::uint16_t CBtServiceSelection::DiscoveryCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FDiscoveryCount;
}

void CBtServiceSelection::OnDeviceResponded(const Wbt::TBdAddr &address, const std::uint8_t *,
                                            const std::uint8_t *name, bool)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Once the array is full, further answers are dropped. Repeated answers from one device each
    // take a place.
    if (FFoundCount >= MaxFoundDevices)
        return;
    TFoundDevice &d = FFoundDevices[FFoundCount];
    d.Address = address;
    std::memcpy(d.Name, name, Wbt::NameLength);
    ++FFoundCount;
}

void CBtServiceSelection::OnInquiryComplete(bool, std::int16_t)
{
    // Set whatever the outcome, so a waiter also wakes after a failed inquiry.
    FInquiryDone.Set();
}

void CBtServiceSelection::OnDiscoveryComplete(std::uint16_t records)
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FDiscoveryCount = records;
    }
    // Set after the count is stored, so a woken waiter reads the new value.
    FDiscoveryDone.Set();
}

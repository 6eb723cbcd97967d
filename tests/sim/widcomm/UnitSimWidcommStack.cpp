/*
 * Simulates a Bluetooth stack in memory: calls made through the Wbt interfaces are recorded and
 * answered from settings and device scripts that tests change through TSimWidcommStack. TStack
 * hands out device, port and RFCOMM sessions, which live in TState's list until their Release.
 * Asynchronous results go through one of two TDispatcher threads, and a queued notification checks
 * under the state lock that its session, and its inquiry or link, is still current before it
 * reports. Sinks and far-end callbacks are called with that lock released, because they may call
 * straight back into the stack.
 */
#include "tests/sim/widcomm/UnitSimWidcommStack.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace UnitSimWidcommStackImpl {

using Clock = std::chrono::steady_clock;

// One thread that runs queued notifications in order of their due time.
class TDispatcher
{
public:
    // The thread starts in the constructor and uses the other members at once, so FThread has to
    // stay the last member declared.
    TDispatcher() : FThread([this] { Run(); }) {}
    ~TDispatcher()
    {
        {
            // Run looks at FStop before it looks at the queue, so entries still waiting are
            // discarded, not run. A notification already running is finished first, because join
            // waits for it.
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
            FChanged.notify_all();
        }
        FThread.join();
    }

    void Post(const void *owner, int delayMs, std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(FLock);
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs);
        // Inserts before the first entry due strictly later, so entries with the same due time
        // keep the order of posting. With entries due at 10 and 20, a new one due at 10 lands
        // between them.
        auto at = std::find_if(FQueue.begin(), FQueue.end(), [&](const TEntry &e) { return e.Due > due; });
        FQueue.insert(at, TEntry{due, owner, std::move(fn)});
        FChanged.notify_all();
    }
    // Waits until no notification of owner runs, but on this thread itself.
    void WaitNotRunning(const void *owner)
    {
        // A sink may release or close its own session from inside a notification. Waiting here on
        // the dispatcher thread would then wait for itself forever.
        if (std::this_thread::get_id() == FThread.get_id())
            return;
        std::unique_lock<std::mutex> lock(FLock);
        // Looks at the running entry alone; queued ones of the same owner may still start later.
        // Callers therefore first make those harmless, by Drop or by changing the state the
        // closures check.
        FChanged.wait(lock, [&] { return FRunning != owner; });
    }
    void Drop(const void *owner)
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Does not touch an entry that is already running, which Run has moved out of the queue;
        // Release pairs this with WaitNotRunning for that reason.
        FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(), [&](const TEntry &e) { return e.Owner == owner; }),
                     FQueue.end());
    }
    bool WaitIdle(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(FLock);
        // An entry that is not yet due counts as queued, so the timeout has to be longer than the
        // longest delay still pending.
        return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return FQueue.empty() && !FRunning; });
    }

private:
    struct TEntry
    {
        Clock::time_point Due;
        const void *Owner;
        std::function<void()> Fn;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            if (FStop)
                return;
            if (FQueue.empty()) {
                FChanged.wait(lock);
                continue;
            }
            if (FQueue.front().Due > Clock::now()) {
                // Post wakes this wait too, and the loop then looks at the front again, so a new
                // entry with an earlier due time is not held up by the old front.
                FChanged.wait_until(lock, FQueue.front().Due);
                continue;
            }
            TEntry e = std::move(FQueue.front());
            FQueue.pop_front();
            // Set under the same lock as the pop, so WaitIdle cannot see an empty queue with
            // nothing running while this entry is about to start. Null means idle, so an owner
            // must not be null.
            FRunning = e.Owner;
            // The notification runs unlocked so that it can post, drop or wait on this dispatcher
            // itself.
            lock.unlock();
            e.Fn();
            e.Fn = nullptr; // what it holds goes before the owner counts as done
            lock.lock();
            FRunning = nullptr;
            FChanged.notify_all();
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TEntry> FQueue;
    const void *FRunning = nullptr;
    bool FStop = false;
    std::thread FThread;
};

Wbt::TBdAddr ToBd(const TSimBtAddress &a)
{
    Wbt::TBdAddr b{};
    std::memcpy(b.Bytes, a.data(), 6);
    return b;
}

TSimBtAddress FromBd(const Wbt::TBdAddr &b)
{
    TSimBtAddress a{};
    std::memcpy(a.data(), b.Bytes, 6);
    return a;
}

// Fills the whole fixed field: short names are padded with zeros, longer ones are cut at
// NameLength. A name that fills the field leaves no terminator, so readers must bound their scan
// by the length.
void NameBytes(const std::string &name, std::uint8_t out[Wbt::NameLength])
{
    std::memset(out, 0, Wbt::NameLength);
    std::memcpy(out, name.data(), std::min<std::size_t>(name.size(), Wbt::NameLength));
}

// Builds the record in the stack's layout. The first attribute takes the ClassIds and then the
// OddElements, up to MaxElements together; what exceeds that is dropped. One class id and two odd
// elements give a Count of 3 if the limit allows it.
Wbt::TSdpRecordData ToRecord(const TSimServiceRecord &r)
{
    Wbt::TSdpRecordData d{};
    std::snprintf(d.ServiceName, sizeof d.ServiceName, "%s", r.ServiceName.c_str());
    d.ServiceClass = r.ServiceClass;
    d.Scn = r.Scn;
    Wbt::TSdpAttribute &list = d.Attributes[0];
    list.Id = 0x0001;
    for (std::uint16_t id : r.ClassIds) {
        if (list.Count >= Wbt::MaxElements)
            break;
        Wbt::TSdpElement &e = list.Elements[list.Count++];
        e.Type = Wbt::ElementUuid;
        e.Length = 2;
        e.Value.U16 = id;
    }
    for (const auto &[type, length] : r.OddElements) {
        if (list.Count >= Wbt::MaxElements)
            break;
        Wbt::TSdpElement &e = list.Elements[list.Count++];
        // Type and length come from the script while the value stays 0x1101, so a reader that
        // looks at the value alone would take this element for an ordinary 16-bit UUID.
        e.Type = type;
        e.Length = length;
        e.Value.U16 = 0x1101;
    }
    // A second attribute, so that the lookup has to pick.
    d.Attributes[1].Id = 0x0100;
    d.Attributes[1].Count = 1;
    d.Attributes[1].Elements[0].Type = Wbt::ElementUuid;
    d.Attributes[1].Elements[0].Length = 2;
    d.Attributes[1].Elements[0].Value.U16 = 0x1101;
    d.AttributeCount = 2;
    return d;
}

// Common base that lets one list own the three kinds of session. The virtual destructor also makes
// the type polymorphic, which the dynamic casts to TPortSession need.
class TSession
{
public:
    virtual ~TSession() = default;
    bool Alive = true; // under the stand-in's lock
};

} // namespace UnitSimWidcommStackImpl

using namespace UnitSimWidcommStackImpl;

// Lock guards the settings, the records and the mutable fields of the sessions; the dispatchers
// have locks of their own. Code may take a dispatcher's lock while holding Lock, as Send does
// through Post, but must not wait for a running notification while holding it, since that
// notification may need Lock to finish.
struct TSimWidcommStack::TState
{
    mutable std::mutex Lock;
    bool Radio = true;
    bool Ready = true;
    std::vector<TSimBtDevice> Devices;
    bool InquiryCompletes = true;
    int InquiryMs = 0;
    bool DiscoveryStarts = true;
    int DiscoveryDelayMs = 0;
    bool RemoteListFails = false;
    bool AssignWorks = true;
    bool SecurityWorks = true;
    std::size_t DataBlock = 0;
    std::size_t WriteLimit = 0;
    int ConnectDelayMs = 0;
    std::vector<std::string> Calls;
    std::string LastPin;
    std::vector<std::size_t> WriteSizes;
    std::vector<std::shared_ptr<TSession>> Sessions;

    // Declared last: their threads stop before the rest goes.
    TDispatcher Devices_;
    TDispatcher Ports;

    // The caller holds Lock, and the pointer is good only for as long as it does, since AddDevice
    // may move the vector's elements. If an address was added twice, the first entry wins.
    TSimBtDevice *Find(const TSimBtAddress &a)
    {
        for (TSimBtDevice &d : Devices)
            if (d.Address == a)
                return &d;
        return nullptr;
    }
    void Call(std::string text) { Calls.push_back(std::move(text)); }
    // Drops the list's reference, which may be the last one and destroy the session. The caller
    // holds Lock.
    void Forget(const TSession *s)
    {
        Sessions.erase(std::remove_if(Sessions.begin(), Sessions.end(),
                                      [&](const std::shared_ptr<TSession> &p) { return p.get() == s; }),
                       Sessions.end());
    }
};

namespace UnitSimWidcommStackImpl {

using TState = TSimWidcommStack::TState;

// A radio session: inquiry, service discovery, pairing and the remote device list. Queued closures
// hold a shared pointer to it, so it outlives them, but Sink is a bare pointer that must stay
// valid until Release has returned.
class TDeviceSession : public TSession, public Wbt::IWbtDevice, public std::enable_shared_from_this<TDeviceSession>
{
public:
    TDeviceSession(TState &s, Wbt::IWbtDeviceSink *sink) : S(s), Sink(sink) {}

    void Release() override
    {
        // Forget removes the list's reference, so without this one the object could be destroyed
        // while the lines below still use it.
        const auto keep = shared_from_this();
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            // The order matters: clearing Alive stops closures that have not yet passed their
            // check, Drop removes the queued ones, and the wait covers one already inside the
            // sink. Called from another thread, Release returns with no further sink call to come;
            // on the dispatcher thread the current callback is still on the stack.
            Alive = false;
            S.Forget(this);
        }
        S.Devices_.Drop(this);
        S.Devices_.WaitNotRunning(this);
    }

    // Copies the answers under the lock and posts them one by one, so later changes to the devices
    // do not alter this inquiry. With the radio off it returns false and leaves an earlier
    // inquiry's state alone.
    bool StartInquiry() override
    {
        std::vector<std::pair<TSimBtAddress, std::string>> answers;
        bool completes = false;
        int ms = 0;
        unsigned gen = 0;
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            S.Call("StartInquiry");
            if (!S.Radio)
                return false;
            Inquiring = true;
            gen = ++InquiryGen;
            for (TSimBtDevice &d : S.Devices) {
                if (!d.InRange)
                    continue;
                // An in-range device joins the remote list as soon as the inquiry starts, before
                // its answer is delivered and even if Answers is 0.
                d.Known = true;
                for (int i = 0; i < d.Answers; ++i)
                    answers.emplace_back(d.Address, d.Name);
            }
            completes = S.InquiryCompletes;
            ms = S.InquiryMs;
        }
        auto self = shared_from_this();
        for (const auto &[address, name] : answers) {
            S.Devices_.Post(this, 0, [self, gen, address = address, name = name] {
                if (!self->InquiryLive(gen))
                    return;
                std::uint8_t bytes[Wbt::NameLength];
                NameBytes(name, bytes);
                const std::uint8_t cls[3] = {0x00, 0x1F, 0x00};
                self->Sink->DeviceResponded(ToBd(address), cls, bytes, false);
            });
        }
        // Without completion the answers still arrive, but InquiryComplete never comes, and the
        // caller has to end the inquiry itself.
        if (completes) {
            // Counts answers, not devices: one device with Answers 2 and another with Answers 1
            // report 3.
            const auto count = static_cast<std::int16_t>(answers.size());
            // Even with a delay of 0 this runs after the answers, because the dispatcher keeps the
            // posting order for equal due times.
            S.Devices_.Post(this, ms, [self, gen, count] {
                if (!self->InquiryLive(gen))
                    return;
                self->Sink->InquiryComplete(true, count);
            });
        }
        return true;
    }

    void StopInquiry() override
    {
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            S.Call("StopInquiry");
            // Queued reports are not removed; they find Inquiring false and return. They still
            // occupy the queue until due, so WaitIdle waits for a long completion delay even after
            // a stop.
            Inquiring = false;
        }
        // Must come after the lock is released, because the running notification may be waiting
        // for it in InquiryLive.
        S.Devices_.WaitNotRunning(this);
    }

    bool StartDiscovery(const Wbt::TBdAddr &address, const Wbt::TGuid *serviceClass) override
    {
        const TSimBtAddress a = FromBd(address);
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            S.Call("StartDiscovery " + TSimWidcommStack::AddressText(a) + (serviceClass ? " serial" : " all"));
            if (!S.Radio || !S.DiscoveryStarts)
                return false;
            delay = S.DiscoveryDelayMs;
        }
        // The closure runs after this call has returned, so it takes a copy of the class instead
        // of the caller's pointer.
        std::optional<Wbt::TGuid> cls;
        if (serviceClass)
            cls = *serviceClass;
        auto self = shared_from_this();
        S.Devices_.Post(this, delay, [self, a, cls] {
            std::uint16_t count = 0;
            {
                std::lock_guard<std::mutex> lock(self->S.Lock);
                if (!self->Alive)
                    return;
                // The device is looked up when the delay is over, not at the start, so a
                // ChangeDevice in between takes effect. An unknown or out-of-range device
                // completes with count 0 and replaces earlier results by an empty list.
                std::vector<TSimServiceRecord> found;
                if (const TSimBtDevice *d = self->S.Find(a); d && d->InRange)
                    for (const TSimServiceRecord &r : d->Records)
                        if (!cls || r.ServiceClass == *cls)
                            found.push_back(r);
                count = static_cast<std::uint16_t>(found.size());
                self->Discovered[a] = std::move(found);
            }
            // Called after the lock is released, so that the sink can read the records from inside
            // this callback.
            self->Sink->DiscoveryComplete(count);
        });
        return true;
    }

    // Serves what the last finished discovery of this address stored, not the device's present
    // records, and filters again by class. Writes at most max records and returns how many; an
    // address never discovered gives 0.
    int ReadDiscoveryRecords(const Wbt::TBdAddr &address, int max, Wbt::TSdpRecordData *records,
                             const Wbt::TGuid *serviceClass) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Call("ReadRecords " + std::to_string(max));
        const auto it = Discovered.find(FromBd(address));
        if (it == Discovered.end())
            return 0;
        int n = 0;
        for (const TSimServiceRecord &r : it->second) {
            if (n >= max)
                break;
            if (serviceClass && !(r.ServiceClass == *serviceClass))
                continue;
            records[n++] = ToRecord(r);
        }
        return n;
    }

    std::int32_t Bond(const Wbt::TBdAddr &address, const char *pin) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        const TSimBtAddress a = FromBd(address);
        S.Call("Bond " + TSimWidcommStack::AddressText(a));
        // Kept apart from Calls, which must not show the PIN, and stored before the checks, so a
        // failed attempt is visible in LastPin too. A null pin counts as empty.
        S.LastPin = pin ? pin : "";
        TSimBtDevice *d = S.Find(a);
        // Pairing needs a device the stack already knows, from an inquiry or from its script.
        // Being in range is not checked.
        if (!d || !d->Known)
            return 3;
        // A device with an empty Pin accepts whatever is given; otherwise the text must match
        // exactly, or the scripted BondFailure is returned and Bonded stays as it was.
        if (!d->Pin.empty() && d->Pin != S.LastPin)
            return d->BondFailure;
        d->Bonded = true;
        return 0;
    }

    std::int32_t UnBond(const Wbt::TBdAddr &address) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        const TSimBtAddress a = FromBd(address);
        S.Call("UnBond " + TSimWidcommStack::AddressText(a));
        TSimBtDevice *d = S.Find(a);
        if (!d || !d->Bonded)
            return 1;
        d->Bonded = false;
        return 0;
    }

    std::int32_t IsBonded(const Wbt::TBdAddr &address) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        const TSimBtDevice *d = S.Find(FromBd(address));
        return d && d->Bonded ? 1 : 0;
    }

    bool GetLocalDeviceInfo(Wbt::TBdAddr &address, std::uint8_t name[Wbt::NameLength]) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        if (!S.Radio)
            return false;
        address = ToBd({0x00, 0x10, 0x60, 0xAA, 0xBB, 0xCC});
        NameBytes("Local radio", name);
        return true;
    }

    bool IsDeviceReady() override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        return S.Radio && S.Ready;
    }

    // The index counts known devices only, so a caller walks up from 0 until it gets false. With A
    // unknown and B and C known, 0 gives B, 1 gives C and 2 gives false.
    bool GetRemoteDevice(int index, const std::uint8_t classFilter[3], Wbt::TRemoteDeviceInfo &info) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        // Recorded for index 0 only, so one walk through the list leaves one entry. The class
        // filter is recorded but does not narrow the list.
        if (index == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "RemoteList %02X %02X %02X", classFilter[0], classFilter[1],
                          classFilter[2]);
            S.Call(text);
        }
        if (S.RemoteListFails)
            return false;
        int i = 0;
        for (const TSimBtDevice &d : S.Devices) {
            if (!d.Known)
                continue;
            if (i++ == index) {
                info = Wbt::TRemoteDeviceInfo{};
                info.Address = ToBd(d.Address);
                NameBytes(d.Name, info.Name);
                info.Paired = d.Bonded;
                return true;
            }
        }
        return false;
    }

    // Takes the state lock itself, so the caller must not hold it. The generation matters after a
    // stop and a restart: Inquiring is true again, but a leftover report of inquiry 1 no longer
    // matches generation 2.
    bool InquiryLive(unsigned gen)
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        return Alive && Inquiring && gen == InquiryGen;
    }

    TState &S;
    Wbt::IWbtDeviceSink *Sink;
    bool Inquiring = false;
    unsigned InquiryGen = 0;
    std::map<TSimBtAddress, std::vector<TSimServiceRecord>> Discovered;
};

// One client port, usable for several links in turn. Gen numbers the links, so that notifications
// queued for an earlier one are not delivered into the next.
class TPortSession : public TSession, public Wbt::IWbtPort, public std::enable_shared_from_this<TPortSession>
{
public:
    TPortSession(TState &s, Wbt::IWbtPortSink *sink) : S(s), Sink(sink) {}

    void Release() override
    {
        // Same scheme as the device session's Release: keep the object alive, mark it dead, drop
        // what is queued, then wait without the lock.
        const auto keep = shared_from_this();
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            Alive = false;
            Open = false;
            S.Forget(this);
        }
        S.Ports.Drop(this);
        S.Ports.WaitNotRunning(this);
    }

    int OpenClient(std::uint8_t scn, const Wbt::TBdAddr &address, std::uint16_t mtu) override
    {
        std::uint32_t mask = 0;
        unsigned gen = 0;
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            const TSimBtAddress a = FromBd(address);
            S.Call("OpenClient " + TSimWidcommStack::AddressText(a) + " scn " + std::to_string(scn) + " mtu " +
                   std::to_string(mtu));
            const TSimBtDevice *d = S.Find(a);
            // The early returns leave Open, Peer and Gen untouched. InRange plays no part here; a
            // refused connection is scripted through OpenResult or ConnectMask.
            if (!d)
                return 6;
            if (d->OpenResult != 0)
                return d->OpenResult;
            mask = d->ConnectMask;
            // The link counts as open at once if the mask has bit 0x200, though the event comes
            // only after the delay. With mask 0 the call succeeds, but no event follows and writes
            // return 2.
            Open = (mask & 0x200) != 0;
            Peer = a;
            gen = ++Gen;
            delay = S.ConnectDelayMs;
        }
        // Posted without the lock; if Close slips in first, it has raised Gen and the event is
        // discarded on arrival.
        if (mask)
            Post(delay, gen, [mask](Wbt::IWbtPortSink *sink) { sink->EventReceived(mask); });
        return 0;
    }

    int Close() override
    {
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            S.Call("Close");
            Open = false;
            // Makes the notifications still queued for this link stale; they return without
            // calling the sink. Together with the wait below, nothing from the old link arrives
            // after Close returns to another thread.
            ++Gen;
        }
        S.Ports.WaitNotRunning(this);
        return 0;
    }

    int Purge(std::uint16_t flags) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Call("Purge " + std::to_string(flags));
        return 0;
    }

    // Runs the far end on the caller's own thread before returning. A closed port gives 2 with
    // nothing written; written must not be null.
    int Write(const void *data, std::uint16_t length, std::uint16_t *written) override
    {
        std::function<void(const std::uint8_t *, std::size_t)> farEnd;
        std::uint16_t n = length;
        {
            std::lock_guard<std::mutex> lock(S.Lock);
            *written = 0;
            if (!Open)
                return 2;
            // A short write still returns 0, so the caller has to look at written and send the
            // rest. With a limit of 40, a write of 100 passes on the first 40 bytes and reports
            // 40.
            if (S.WriteLimit && n > S.WriteLimit)
                n = static_cast<std::uint16_t>(S.WriteLimit);
            S.WriteSizes.push_back(n);
            if (const TSimBtDevice *d = S.Find(Peer))
                farEnd = d->FarEnd;
        }
        // Uses a copy of the callback outside the lock, since a simulated device typically answers
        // through Send, which takes the same lock.
        if (farEnd && n)
            farEnd(static_cast<const std::uint8_t *>(data), n);
        *written = n;
        return 0;
    }

    // Under S.Lock or not: posts fn for the link generation gen.
    void Post(int delay, unsigned gen, std::function<void(Wbt::IWbtPortSink *)> fn)
    {
        auto self = shared_from_this();
        S.Ports.Post(this, delay, [self, gen, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> lock(self->S.Lock);
                // Open is deliberately not part of this check: DropLink clears it before posting
                // its event, and that event and data queued earlier still have to arrive.
                if (!self->Alive || gen != self->Gen)
                    return;
            }
            fn(self->Sink);
        });
    }

    TState &S;
    Wbt::IWbtPortSink *Sink;
    bool Open = false;
    TSimBtAddress Peer{};
    unsigned Gen = 0;
};

// Sends no notifications, so its Release needs neither a drop nor a wait.
class TRfCommIfSession : public TSession, public Wbt::IWbtRfCommIf
{
public:
    explicit TRfCommIfSession(TState &s) : S(s) {}

    void Release() override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        // May destroy this object, so nothing of it can be used afterwards; the lock belongs to
        // the shared state and is unaffected.
        S.Forget(this);
    }
    bool AssignScn(const Wbt::TGuid &, std::uint8_t scn, const char *serviceName) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Call("AssignScn " + std::to_string(scn) + " '" + serviceName + "'");
        return S.AssignWorks;
    }
    bool SetSecurityLevel(const char *serviceName, std::uint8_t level, bool isServer) override
    {
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Call("Security '" + std::string(serviceName) + "' " + std::to_string(level) +
               (isServer ? " server" : " client"));
        return S.SecurityWorks;
    }

    TState &S;
};

// Factory for the sessions. The list holds the owning reference and the caller gets a bare
// pointer, valid until it calls Release on it.
class TStack : public Wbt::IWbtStack
{
public:
    explicit TStack(TState &s) : S(s) {}

    Wbt::IWbtDevice *CreateDevice(Wbt::IWbtDeviceSink *sink) override
    {
        auto session = std::make_shared<TDeviceSession>(S, sink);
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Sessions.push_back(session);
        return session.get();
    }
    Wbt::IWbtPort *CreatePort(Wbt::IWbtPortSink *sink) override
    {
        auto session = std::make_shared<TPortSession>(S, sink);
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Sessions.push_back(session);
        return session.get();
    }
    Wbt::IWbtRfCommIf *CreateRfCommIf() override
    {
        auto session = std::make_shared<TRfCommIfSession>(S);
        std::lock_guard<std::mutex> lock(S.Lock);
        S.Sessions.push_back(session);
        return session.get();
    }

private:
    TState &S;
};

} // namespace UnitSimWidcommStackImpl

TSimWidcommStack::TSimWidcommStack() : F(std::make_unique<TState>()) {}
// Defined here because destroying the unique_ptr needs the complete TState, which the header only
// declares.
TSimWidcommStack::~TSimWidcommStack() = default;

TSimWidcommStack &TSimWidcommStack::Instance()
{
    static TSimWidcommStack stack;
    return stack;
}

void TSimWidcommStack::Reset()
{
    // Has to happen before the lock is taken, since running notifications need it. The values
    // below repeat the defaults in TState, so a new setting must be added in both places. Sessions
    // are left alone: an object not released before Reset still counts in LiveObjects.
    WaitIdle();
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Radio = true;
    F->Ready = true;
    F->Devices.clear();
    F->InquiryCompletes = true;
    F->InquiryMs = 0;
    F->DiscoveryStarts = true;
    F->DiscoveryDelayMs = 0;
    F->RemoteListFails = false;
    F->AssignWorks = true;
    F->SecurityWorks = true;
    F->DataBlock = 0;
    F->WriteLimit = 0;
    F->ConnectDelayMs = 0;
    F->Calls.clear();
    F->LastPin.clear();
    F->WriteSizes.clear();
}

void TSimWidcommStack::SetRadio(bool on)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Radio = on;
}

void TSimWidcommStack::SetReady(bool ready)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Ready = ready;
}

void TSimWidcommStack::AddDevice(const TSimBtDevice &device)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Devices.push_back(device);
}

void TSimWidcommStack::ChangeDevice(const TSimBtAddress &address, const std::function<void(TSimBtDevice &)> &change)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    // The callback runs with the lock held, so it must not call back into the stack. For an
    // unknown address it is not called at all.
    if (TSimBtDevice *d = F->Find(address))
        change(*d);
}

TSimBtDevice TSimWidcommStack::Device(const TSimBtAddress &address) const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    const TSimBtDevice *d = F->Find(address);
    // An unknown address gives a default device with an all-zero address, not an error.
    return d ? *d : TSimBtDevice{};
}

void TSimWidcommStack::SetInquiry(bool completes, int durationMs)
{
    // Read when an inquiry starts; one already under way keeps its own completion and duration.
    std::lock_guard<std::mutex> lock(F->Lock);
    F->InquiryCompletes = completes;
    F->InquiryMs = durationMs;
}

void TSimWidcommStack::SetDiscovery(bool starts, int delayMs)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->DiscoveryStarts = starts;
    F->DiscoveryDelayMs = delayMs;
}

void TSimWidcommStack::SetRemoteListFails(bool fails)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->RemoteListFails = fails;
}

void TSimWidcommStack::SetRfCommIf(bool assignWorks, bool securityWorks)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->AssignWorks = assignWorks;
    F->SecurityWorks = securityWorks;
}

void TSimWidcommStack::SetDataBlock(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->DataBlock = bytes;
}

void TSimWidcommStack::SetWriteLimit(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->WriteLimit = bytes;
}

void TSimWidcommStack::SetConnectDelay(int ms)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->ConnectDelayMs = ms;
}

void TSimWidcommStack::Send(const TSimBtAddress &address, const std::uint8_t *data, std::size_t length)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    // A piece is at most 65535 bytes because the sink takes a 16-bit length. With DataBlock 4, ten
    // bytes arrive as 4, 4 and 2.
    const std::size_t block = F->DataBlock ? std::min<std::size_t>(F->DataBlock, 65535) : 65535;
    for (const auto &s : F->Sessions) {
        auto port = std::dynamic_pointer_cast<TPortSession>(s);
        if (!port || !port->Open || port->Peer != address)
            continue;
        for (std::size_t at = 0; at < length; at += block) {
            // Each piece owns its bytes, so the caller's buffer may go as soon as Send returns.
            // Holding the lock over the whole loop keeps the pieces of two concurrent sends from
            // mixing.
            std::vector<std::uint8_t> piece(data + at, data + std::min(length, at + block));
            port->Post(0, port->Gen, [piece = std::move(piece)](Wbt::IWbtPortSink *sink) {
                sink->DataReceived(piece.data(), static_cast<std::uint16_t>(piece.size()));
            });
        }
    }
}

void TSimWidcommStack::DropLink(const TSimBtAddress &address, std::uint32_t eventMask)
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Calls.push_back("DropLink " + AddressText(address));
    for (const auto &s : F->Sessions) {
        auto port = std::dynamic_pointer_cast<TPortSession>(s);
        if (!port || !port->Open || port->Peer != address)
            continue;
        port->Open = false;
        // Gen is not raised, so data sent before the drop is delivered first and the event follows
        // it. Writes and OpenLinks see the closed link at once.
        port->Post(0, port->Gen, [eventMask](Wbt::IWbtPortSink *sink) { sink->EventReceived(eventMask); });
    }
}

std::vector<std::string> TSimWidcommStack::Calls() const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    return F->Calls;
}

void TSimWidcommStack::ClearCalls()
{
    std::lock_guard<std::mutex> lock(F->Lock);
    F->Calls.clear();
    // The write sizes go together with the calls, but LastPin stays until Reset or the next Bond.
    F->WriteSizes.clear();
}

std::string TSimWidcommStack::LastPin() const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    return F->LastPin;
}

std::vector<std::size_t> TSimWidcommStack::WriteSizes() const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    return F->WriteSizes;
}

int TSimWidcommStack::OpenLinks() const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    int n = 0;
    for (const auto &s : F->Sessions)
        if (auto port = std::dynamic_pointer_cast<TPortSession>(s); port && port->Open)
            ++n;
    return n;
}

int TSimWidcommStack::LiveObjects() const
{
    std::lock_guard<std::mutex> lock(F->Lock);
    // Counts devices, ports and RFCOMM objects created and not yet released, so a test can check
    // that its subject gave them all back.
    return static_cast<int>(F->Sessions.size());
}

bool TSimWidcommStack::WaitIdle(int timeoutMs)
{
    // Waits for the two queues one after the other, each with the full timeout, so the call can
    // take up to twice timeoutMs. If the first wait fails, the ports are not waited for.
    return F->Devices_.WaitIdle(timeoutMs) && F->Ports.WaitIdle(timeoutMs);
}

std::string TSimWidcommStack::AddressText(const TSimBtAddress &a)
{
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

Wbt::IWbtStack *TSimWidcommStack::Interface()
{
    // Bound to the state on the first call and shared by later ones, which works because Instance
    // is the only object of this class.
    static UnitSimWidcommStackImpl::TStack stack(*F);
    return &stack;
}

// C linkage keeps the exported name plain, so it can be looked up by name in the loaded library. A
// version other than InterfaceVersion gets null, so the caller has to check the result.
extern "C" SIM_WBT_EXPORT Wbt::IWbtStack *WbtStackInterface(std::uint32_t version)
{
    return version == Wbt::InterfaceVersion ? TSimWidcommStack::Instance().Interface() : nullptr;
}

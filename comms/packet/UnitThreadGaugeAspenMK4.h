#pragma once
// The download thread of the Aspen mk4: identifies the gauge, lists its
// batches, downloads the picked ones, delivers live readings into the
// gauge's linked batch file, leaves remote mode and writes or clears the
// start-up screen, over the transport of the gauge's connection kind.
#include "comms/packet/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"

#include <functional>
#include <memory>

// The rates tried by the poll, in order; it starts at the gauge's rate.
inline constexpr int PacketPollBauds[] = {9600, 115200, 19200, 14400, 4800, 2400, 1200};

class TThreadGaugeAspenMK4 : public TThreadGaugeComms
{
public:
    // Chooses the transport by the gauge's connection kind (Bluetooth,
    // RS-232, maker USB); any other raises "Invalid gauge type". Its own
    // waits are timings.PacketThread; the transport gets the rest.
    TThreadGaugeAspenMK4(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                         const TCommsTimings &timings = {});
    ~TThreadGaugeAspenMK4() override;

    // Written by the poll step.
    TPacketIdentification Identification;
    std::uint8_t ExpectedModel = 0;

protected:
    using TMakeInterface = std::function<std::unique_ptr<TVostrelPacketInterface>(const TGaugeItem &gauge,
                                                                                  const TCommsTimings &timings)>;
    // For families built on this thread: makeInterface picks the transport
    // (under the gauge list's lock), made with the thread's timings, and
    // raises for a kind it does not serve.
    TThreadGaugeAspenMK4(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                         const TCommsTimings &timings, const TMakeInterface &makeInterface);

    void Execute() override;
    // A stop ends the protocol's wait on the link at once.
    void TerminatedSet() override;

    // What the connection needs of the registered gauge, copied under the
    // gauge list's lock.
    struct TGaugeConnection
    {
        std::uint8_t GaugeType = 0;
        std::uint64_t Address = 0;
        QString USBID;
        QString GaugeTypeID;
        bool Authenticate = false;
        QString PinCode;
        QString PinCodeOnAuth;
    };
    // The address the link is opened with (the gauge's own here); runs after
    // the gauge list's lock is released. Raises to end the connection.
    virtual std::uint64_t LinkAddress(const TGaugeConnection &gauge);

    // Steps, also used by the families built on this one.
    virtual void Poll();
    // The rates the poll tries in turn, starting with the first.
    virtual QList<int> PollRates(int configuredBaud) const;
    // After the expected model answered (state 5 and the pause are done):
    // what the model offers, then OnConnected and the end of the status.
    virtual void Identified();
    // Reads the start-up screen the gauge keeps and offers it at `height`.
    void ReadGaugeScreen(std::int32_t height);
    // Called for every header read and every live probe text.
    virtual void HeaderRead(TBatchItem &batch);
    virtual QString LiveProbe(const QString &probe) const;
    virtual void ReadBatchList();
    virtual void ReadHeaders();
    virtual void ReadReadings();
    virtual void LiveReading();
    // Leaves the gauge's remote mode; keepList: after a failed step the
    // batches read so far stay for the owner to read in OnError.
    virtual void LeaveRemoteMode(bool keepList = false);
    virtual void WriteScreen();
    // Runs the step of State.
    virtual void RunState(std::uint8_t state);

    // The interface; set by the constructor (a subclass may replace it in
    // its own constructor).
    std::unique_ptr<TVostrelPacketInterface> Interface;

    // The status text and progress of a step.
    void Status(const TResStringRec &text, std::int32_t percent);
    // Sleeps, ending early when the thread is asked to stop.
    void Pause(int ms);
};

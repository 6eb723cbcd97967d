#pragma once
// Pauses, time-outs and bounds of the comms library, one value per class,
// with the values the gauges, links and stacks need as defaults. This is
// the one place the defaults are written.
//
// A class takes its value at construction and reads only that one. A class
// that builds others (a download thread builds its interface, the interface
// its link, the link its port; a monitor builds Bluetooth stack objects)
// takes the whole TCommsTimings and hands each part its own value. The
// download threads made through the gauge type table get the value given to
// RegisterGaugeThreads. Tests pass short timings here; nothing of this is
// process-wide.
#include <cstdint>

// ---- ports ----------------------------------------------------------------

// TComPort and TComPortComDrv, the two serial adapters.
struct TComPortTimings
{
    int CloseDelayMs = 250;   // after closing: the device settles before a reopen
    int WriteTimeoutMs = 5000;
};

// TThreadFTDIMonitor, which binds the D2XX layer once it appears.
struct TFTDITimings
{
    int MonitorIntervalMs = 2000;
};

// ---- Bluetooth stacks -----------------------------------------------------

// The radio poll of every stack binding (InitializeBlueToothStacks).
struct TBlueToothTimings
{
    int RadioPollMs = 1000;
};

// TBlueToothMicrosoft.
struct TMicrosoftTimings
{
    int BondSleepMs = 1000;
    int CloseSleepMs = 1000;
    int ClosePollMs = 250;
    int CloseWaitMs = 5000;
    int NameWaitMs = 5000;
    // Pause between the scans that wait for names (each one asks BlueZ anew).
    int NamePollMs = 250;
    // Length of a new inquiry in units of 1.28 s.
    int InquiryMultiplier = 12;
    // How long pairing looks for a gauge the stack does not know (forgotten
    // before a pairing with a new PIN, or never seen).
    int PairSearchMs = 15000;
};

// TBlueToothWidcomm.
struct TWidcommTimings
{
    // Between closing a link and freeing its port, and after freeing it.
    int CloseSleepMs = 1000;
    // The longest an inquiry runs.
    int InquiryLimitMs = 60000;
    int ReadPollMs = 5;
};

// TBlueToothIVT.
struct TIVTTimings
{
    int ShortWaitMs = 250;
    int LongWaitMs = 1000;
    int InquirySleepMs = 15000;
    int ReadPollMs = 5;
};

// TBlueToothToshiba.
struct TToshibaTimings
{
    int PollMs = 250;
    int InRangeLimitMs = 5000;
    int OpenLimitMs = 10000;
    int CloseLimitMs = 5000;
    int InquiryLimitMs = 20000;
    int ReadPollMs = 5;
};

// ---- links ----------------------------------------------------------------

// TComPortLink.
struct TComPortLinkTimings
{
    int BaudSettleMs = 50;
};

// TFTDILink.
struct TFTDILinkTimings
{
    int BaudSettleMs = 100; // after FT_SetBaudRate
    int PollMs = 5;         // between queue checks
};

// TBlueToothLink.
struct TBlueToothLinkTimings
{
    int PollMs = 5;     // between availability checks
    int PurgeMs = 3000; // longest drain of Purge
};

// ---- packet gauges --------------------------------------------------------

namespace PacketProtocol {
// Time-outs and retries of the packet protocol (TPacketProtocol and every
// interface on it).
struct TPacketTimeouts
{
    int ByteMs = 3000;   // one ReadBlock
    int PacketMs = 5000; // a whole reply or line
    int Tries = 3;       // frames per command
    int YieldMs = 1;     // pause before a reply is read
    // Longest packet or line kept: a gauge that keeps sending never makes
    // one grow past this (the longest real one, a flash page, is 530).
    int MaxPacketBytes = 65536;
};
} // namespace PacketProtocol

// The transports of the packet gauges (UnitPacketTransports.h).
struct TPacketTransportTimings
{
    int WakeupSettleMs = 50; // the RS-232 wake-up, after setting the rate
};

// TThreadGaugeAspenMK4 and the packet threads built on it.
struct TPacketThreadTimings
{
    int PollPauseMs = 100;   // after DLE
    int PollBudgetMs = 3000; // one pass over the baud rates
    int PollWaitMs = 100;    // for the identification
    int ConnectedPauseMs = 250;
    int IdleMs = 250;
    int LiveWaitMs = 50;
    int LogCheckMs = 25;     // a logging pass with no sample due
    int BaudConfirmBudgetMs = 3000;
    int LeaveRemoteStepMs = 500;
    // A gauge that never ends a list: at most this many batches.
    int MaxBatchListEntries = 10000;
    // Readings packets in a row that fill no row before the download stops.
    int MaxEmptyReadingsPackets = 256;
};

// ---- print-stream gauges --------------------------------------------------

// TVostrelPrintInterface (every family's interface) and
// TThreadGaugePrintStream (every family's thread).
struct TPrintStreamTimings
{
    int ByteMs = 3000;        // ReadBlock: one byte
    int LineMs = 5000;        // one line or packet
    int LongLineMs = 50000;   // one Juniper line
    int SlowBaudStepMs = 500; // each of the Willow's two pauses
    int FirstByteMs = 50;     // start of a print-out or live line
    int IdleMs = 50;          // idle states of the thread
    int PollMs = 5;           // between looks at the port
};

// TThreadGaugeRowan: its wait for a print-out.
struct TRowanTimings
{
    int PrintOutStartMs = 250;
};

// TVostrelRowanMK2Interface.
struct TRowanMK2Timings
{
    int ReplyPauseMs = 100; // before a reply is read
    int SilenceMs = 200;    // ends a reply
    int PollMs = 25;
    // A reply that grows past this is no reply: a logged batch of 65 535
    // readings takes under 4 MB.
    int MaxReplyBytes = 4 << 20;
    // The millisecond clock the silence is measured on (GetTickCount32 when
    // unset); tests give one that stands still while the simulated gauge is
    // busy, so a short silence cannot end a reply it has not sent yet.
    std::uint32_t (*SilenceClock)() = nullptr;
};

// TThreadGaugeRowanMK2.
struct TRowanMK2ThreadTimings
{
    int IdleMs = 50;
};

// ---- the handheld link ----------------------------------------------------

// TThreadMobileDetect.
struct TMobileDetectTimings
{
    int StartDelayMs = 2000;
    int DetectInitWaitMs = 30000; // in steps of InitWaitStepMs
    int InitWaitStepMs = 100;
    int NoLibraryMs = 100;
    int InitFailedMs = 1000;
    int FolderRetryMs = 5000;     // in steps of 10 ms
    int ProbeStepMs = 100;        // ten steps between probes
};

// TThreadGaugeMobile.
struct TMobileThreadTimings
{
    int DownloadInitWaitMs = 5000;
    int IdleMs = 50;
    int LiveMs = 10;
    // The most a handheld file may hold: far above any batch the handheld makes.
    int MaxFileBytes = 64 << 20;
};

// ---- monitors -------------------------------------------------------------

// TThreadUSBMonitor.
struct TUSBMonitorTimings
{
    int SleepMs = 100;
    int PassIntervalMs = 2000;
};

// TThreadBlueToothMonitor.
struct TBlueToothMonitorTimings
{
    int SleepMs = 100;
    int CheckIntervalMs = 5000;
};

// TThreadBlueToothSearch.
struct TBlueToothSearchTimings
{
    int IdleMs = 10;
};

// ---- all of them ------------------------------------------------------------

// What a builder hands down: one value of every class above.
struct TCommsTimings
{
    TComPortTimings ComPort;
    TFTDITimings FTDI;
    TBlueToothTimings BlueTooth;
    TMicrosoftTimings Microsoft;
    TWidcommTimings Widcomm;
    TIVTTimings IVT;
    TToshibaTimings Toshiba;
    TComPortLinkTimings ComPortLink;
    TFTDILinkTimings FTDILink;
    TBlueToothLinkTimings BlueToothLink;
    PacketProtocol::TPacketTimeouts PacketTimeouts;
    TPacketTransportTimings PacketTransport;
    TPacketThreadTimings PacketThread;
    TPrintStreamTimings PrintStream;
    TRowanTimings Rowan;
    TRowanMK2Timings RowanMK2;
    TRowanMK2ThreadTimings RowanMK2Thread;
    TMobileDetectTimings MobileDetect;
    TMobileThreadTimings MobileThread;
    TUSBMonitorTimings USBMonitor;
    TBlueToothMonitorTimings BlueToothMonitor;
    TBlueToothSearchTimings BlueToothSearch;
};

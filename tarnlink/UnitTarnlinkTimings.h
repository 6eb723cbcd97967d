#pragma once
// Tarnlink's waits, one value per class, with the library's values as
// defaults; this is the one place they are written. The library's calls
// make their working objects with the TTarnlinkTimings they are given (the
// C functions give the defaults); tests give short ones.

// CBtServiceSelection.
struct TBtServiceSelectionTimings
{
    int DiscoveryWaitMs = 10000;
};

// CRfCommExp and CRfCommCallbackPort.
struct TRfCommTimings
{
    int ConnectWaitMs = 10000;
    int ClosePurgeSleepMs = 1000;
    int WriteGiveUpMs = 5000;
};

// The library's calls themselves (Tarnlink::Bond, Tarnlink::Inquiry).
struct TTarnlinkCallTimings
{
    int InquiryPollMs = 1000;
    int BondInquiryMs = 60000;
};

// What a call hands down: one value of every class above.
struct TTarnlinkTimings
{
    TBtServiceSelectionTimings Selection;
    TRfCommTimings RfComm;
    TTarnlinkCallTimings Calls;
};

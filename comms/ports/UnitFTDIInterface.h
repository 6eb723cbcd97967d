#pragma once
// The run-time binding of the FTDI D2XX layer. A library monitor keeps
// trying to bind it while it is missing, so an FTDI driver installed while
// the program runs is picked up within one interval; once bound it is never
// released.
#include "comms/UnitCommsTimings.h"
#include "platform/UnitD2xx.h"
#include "platform/UnitVostThread.h"

// Every entry point is bound.
bool FTDILoaded();
// (Re)binds the library: clears the entry points, then binds all of them or
// none.
void LoadFTDILibrary();
// The bound entry points (all null while not loaded).
TD2xxEntryPoints FTDIEntryPoints();
// Status 0 does nothing; any other raises the status's communications error.
void RaiseFTDIError(FT_STATUS status);

class TThreadFTDIMonitor : public TVostThread
{
public:
    explicit TThreadFTDIMonitor(const TFTDITimings &timings = {}) : FTimings(timings) {}
    ~TThreadFTDIMonitor() override;

protected:
    void Execute() override;

private:
    const TFTDITimings FTimings;
};

// Start-up and shut-down of the binding and its monitor (lowest priority).
void InitializeFTDIInterface(const TFTDITimings &timings = {});
void FinalizeFTDIInterface();

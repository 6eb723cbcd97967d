#pragma once
// The run-time binding of the FTDI D2XX layer. A library monitor keeps
// trying to bind it while it is missing, so an FTDI driver installed while
// the program runs is picked up within one interval; once bound it is never
// released.
#include "platform/UnitD2xx.h"
#include "platform/UnitVostThread.h"
#include <atomic>

// Every entry point is bound.
bool FTDILoaded();
// (Re)binds the library: clears the entry points, then binds all of them or
// none.
void LoadFTDILibrary();
// The bound entry points (all null while not loaded).
TD2xxEntryPoints FTDIEntryPoints();
// Status 0 does nothing; any other raises the status's communications error.
void RaiseFTDIError(FT_STATUS status);

struct TFTDITimings
{
    static inline std::atomic<int> MonitorIntervalMs{2000};
};

class TThreadFTDIMonitor : public TVostThread
{
public:
    ~TThreadFTDIMonitor() override;

protected:
    void Execute() override;
};

// Start-up and shut-down of the binding and its monitor (lowest priority).
void InitializeFTDIInterface();
void FinalizeFTDIInterface();

#pragma once
// What the main window needs of a gauge's connection panel to start live
// readings for a batch file dropped on the gauge's node. A panel that does
// not offer it is left alone.
#include <cstdint>

class TThreadGaugeComms;

class IGaugePanelLink
{
public:
    virtual ~IGaugePanelLink() = default;
    // 0 connecting, 1 connected, 2 disconnecting, 3 disconnected.
    virtual int ConnectionStatus() const = 0;
    // The running download thread, or null.
    virtual TThreadGaugeComms *Thread() const = 0;
    virtual bool GaugeConnectable() = 0;
    // Mode 0 download, 1 live readings.
    virtual void ConnectGauge(int mode, bool showErrors) = 0;
};

#pragma once
// What the main window needs of a gauge's connection panel: to start live
// readings for a batch file dropped on the gauge's node, and to enable its
// gauge actions. A panel that does not offer it is left alone.
#include <QString>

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
    // At least one batch is picked in the panel's batch list (the window's
    // Download action is enabled then).
    virtual bool HasSelectedBatches() const { return false; }
    // The caption of the panel's own Download action ("Download", or "Save"
    // for gauges that print their batches), as the window's shows it.
    virtual void SetDownloadCaption(const QString &caption) { (void)caption; }
};

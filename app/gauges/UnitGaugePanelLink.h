#pragma once
// What the main window and the batch viewer need of a gauge's connection
// panel: its state and thread, connecting and disconnecting, its Download
// action and pictures, and enabling the window's gauge actions. The window
// reaches panels only through it (the drop of a batch file on a gauge's
// node starts live readings through it); a panel that does not offer it is
// left alone.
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
    // Asks the download thread to stop; at once waits for it to end.
    virtual void DisconnectGauge(bool atOnce) = 0;
    // At least one batch is picked in the panel's batch list (the window's
    // Download action is enabled then).
    virtual bool HasSelectedBatches() const { return false; }
    // The caption of the panel's own Download action ("Download", or "Save"
    // for gauges that print their batches), as the window's shows it.
    virtual void SetDownloadCaption(const QString &caption) { (void)caption; }
    // Failed connections since the last one that passed the hold-off.
    virtual int GetFailureCount() const { return 0; }
    virtual void SetFailureCount(int count) { (void)count; }
    // Runs the panel's own Download action.
    virtual void RunDownloadAction() {}
    // The gauge's tree image from its state; the start-up screen picture.
    virtual void UpdateTreeIcon() {}
    virtual void UpdateWelcomeImage() {}
};

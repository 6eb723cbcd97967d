#pragma once
// A diagnostic for the tests that drive the real program from outside, as an
// accessibility reader would: when TESSALY_SCREEN_PROBE names a file, each
// SIGUSR1 makes the program write there (beside, then renamed) what its
// windows show: every visible window and widget with its text, state and
// place on the screen, the visible rows of item views, the focus, and the
// longest delay of the event loop since the previous report. A first report
// is written at once, so a test knows when signals are taken. The delay is
// also logged ("tessaly.probe"), and once more when the program ends.
// Without the variable nothing is installed.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class TScreenProbe : public QObject
{
public:
    // Installs the probe when the variable is set; null otherwise.
    static std::unique_ptr<TScreenProbe> FromEnvironment();

    explicit TScreenProbe(QString fileName);
    ~TScreenProbe() override;

    // The report, as written on SIGUSR1 (JSON).
    QByteArray Report();
    // The longest delay of a timer tick past its time, in ms, since the last
    // call; restarts the measure.
    qint64 TakeLongestDelay();

private:
    void Tick();
    void Write();

    QString FFileName;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastTick = 0; // the first tick is due one tick after the start
    qint64 FLongest = 0;
    qint64 FLongestEver = 0;
    int FSequence = 0;
    QSocketNotifier *FNotifier = nullptr;
};

#pragma once
// The Juniper pendulum tester: each printed test batch is labelled text
// lines (batch number, creation time, test name, the oscillation counts and
// the durations of the tests) and becomes two batches, oscillations and
// durations. It has no live readings and its rate is never changed.
#include "comms/printstream/UnitVostrelPrintInterface.h"
#include "platform/UnitDateTime.h"

#include <QByteArray>
#include <QChar>
#include <optional>

TESSALY_PRINT_EXCEPTION(VostGaugeJuniperException);

// The separators of the user's locale the printed dates and numbers are
// read with.
struct TJuniperLocale
{
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char('.');
    // The system locale's separators.
    static TJuniperLocale System();
};

class TVostrelJuniperInterface : public TVostrelPrintInterfaceOf<VostGaugeJuniperException>
{
public:
    explicit TVostrelJuniperInterface(const TCommsTimings &timings = {});

    TJuniperLocale Locale = TJuniperLocale::System();

    // A byte waits.
    bool DataAvailable() { return InBufCount() > 0; }
    // Applies a line (the caller holds the list's lock). A line that needs
    // the last pair before any batch-number line raises the list's index
    // error.
    static void ApplyLine(TBatchList &list, const QByteArray &line, const TJuniperLocale &locale);
    void ProcessLine(TBatchList &list);
    // "d/m/yy h:nn" with the locale's separators; none when it does not read.
    static std::optional<TDateTime> ParseCreated(const QString &text, const TJuniperLocale &locale);
};

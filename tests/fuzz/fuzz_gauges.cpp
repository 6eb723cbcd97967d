// Arbitrary bytes as "gauges.xml". Every outcome is every gauge of the file or
// none (the damaged file kept aside and not saved over by an empty list).
// What loads is saved and loads back with the same gauges.
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitDataProtection.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace FuzzGauges {

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameGauge(const TGaugeItem &a, const TGaugeItem &b)
{
    return a.Address == b.Address && a.USBID == b.USBID && a.Description == b.Description &&
           a.AutoConnect == b.AutoConnect && a.GaugeType == b.GaugeType && a.BaudRate == b.BaudRate &&
           a.GaugeID == b.GaugeID && Same(a.LastSeen, b.LastSeen) && a.Authenticate == b.Authenticate &&
           a.PinCode == b.PinCode && a.PinCodeOnAuth == b.PinCodeOnAuth && a.BatchFileName == b.BatchFileName &&
           a.GaugeTypeID == b.GaugeTypeID && a.GaugeUnits == b.GaugeUnits && a.IntervalType == b.IntervalType &&
           a.Interval == b.Interval && a.LoggingEnabled == b.LoggingEnabled && a.Location == b.Location &&
           a.LimitReadings == b.LimitReadings && a.LimitReadingCount == b.LimitReadingCount &&
           Same(a.LastReadingTime, b.LastReadingTime) && a.Warning == b.Warning;
}

} // namespace FuzzGauges

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool keyed = [] {
        SetDataProtectionKeyFile(FuzzFiles::Folder() + QStringLiteral("key/userkey"));
        return true;
    }();
    (void)keyed;
    FuzzFiles::Clean();
    const QByteArrayView bytes(data, qsizetype(size));
    const QString path = FuzzFiles::Write(QStringLiteral("gauges.xml"), bytes);
    TGaugeList gauges;
    gauges.DataFolder = FuzzFiles::Folder();
    try {
        gauges.LoadFromFile(path);
    } catch (const EGaugeFileError &) {
        if (gauges.Count() > 0)
            return 0; // only links that led out were dropped; the file stays as it was
        try {
            gauges.SaveToFile(path);
        } catch (const EGaugeFileError &) {
        }
        FUZZ_CHECK(FuzzFiles::Read(path) == bytes);
        return 0;
    }
    const QString again = FuzzFiles::Folder() + QStringLiteral("again.xml");
    gauges.SaveToFile(again);
    TGaugeList back;
    back.DataFolder = gauges.DataFolder;
    try {
        back.LoadFromFile(again);
    } catch (const EGaugeFileError &) {
        FUZZ_CHECK(false); // a file the program wrote itself must load
    }
    FUZZ_CHECK(back.Count() == gauges.Count());
    for (int i = 0; i < gauges.Count(); ++i)
        FUZZ_CHECK(FuzzGauges::SameGauge(*gauges.GetItem(i), *back.GetItem(i)));
    return 0;
}

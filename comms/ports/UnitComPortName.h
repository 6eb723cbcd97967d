#pragma once
// The number in a serial port's name ("COM17", "Gauge (COM3)").
#include <QString>

// The integer of the last run of decimal digits in the name; -1 without one.
int ComPortNumber(const QString &name);
// -1, 0 or 1 by ComPortNumber, names without a number first.
int CompareComPortNumbers(const QString &a, const QString &b);

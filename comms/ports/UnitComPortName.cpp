/*
 * Takes the port number out of a name by scanning from its right end, and orders names by that
 * number.
 */
#include "comms/ports/UnitComPortName.h"

int ComPortNumber(const QString &name)
{
    int end = static_cast<int>(name.size());
    while (end > 0 && !name.at(end - 1).isDigit())
        --end;
    // For "Gauge (COM3)" end stops just behind the 3 and start steps back in front of it, which
    // gives 3.
    int start = end;
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    if (start == end)
        return -1;
    bool ok = false;
    const int value = QStringView(name).mid(start, end - start).toInt(&ok);
    // A run of digits too large for an int fails in toInt and counts as no number.
    return ok ? value : -1;
}

int CompareComPortNumbers(const QString &a, const QString &b)
{
    const int x = ComPortNumber(a);
    const int y = ComPortNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

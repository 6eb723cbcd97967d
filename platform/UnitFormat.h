#pragma once
// Formats the program's texts, whose placeholders follow the Windows program's
// resource strings: "Copy (%d) of %s".
//
//   %s  text        %d  integer        %u  unsigned      %x / %X  hexadecimal
//   %f  fixed (default 2 decimals, rounded as shown values are: FormatFixed)
//   %e  scientific    %g  shortest
//   %%  a percent sign
// Each may carry a '-' (left-justify), a width and a precision ("%5.1f",
// "%-10s", "%.3d" pads with zeros). Arguments are taken in order; a
// placeholder without an argument, or an unknown one, stays as written.
// Numbers use '.' whatever the locale.
#include <QString>
#include <QVariant>
#include <initializer_list>

QString FormatText(const QString &format, std::initializer_list<QVariant> args);

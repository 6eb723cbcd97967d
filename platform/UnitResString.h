#pragma once
// A localisable text: a stable identifier (0..65535 are cached), a symbolic
// name by which language files translate it, and the English text compiled in.
//
//   inline constexpr TResStringRec SCopyOf{1001, "SCopyOf", "Copy of %s"};
//
// Identifier blocks, so that units never collide:
//   1000-1999 platform and core helpers      2000-2999 batch model
//   3000-3999 settings, gauges, folders      4000-4999 core exports, threads
//   10000-10999 packet protocol              11000-11999 links and devices
//   12000-12999 other comms                  13000-15499 report windows
//   20000-20999 controls                     30000-39999 reports
//   40000-49999 application
//   50000-50999 Panelwright                65000-65535 tests only
#include <QString>
#include <cstdint>

struct TResStringRec
{
    std::uint32_t Identifier;
    const char *Name;
    const char *Text; // UTF-8
};

// The text in the current user-interface language (English when the
// language has no translation for it). Not cached: see LoadResStringCached.
QString LoadResString(const TResStringRec &res);

#pragma once
// Resource strings are fetched again and again (vocabulary names, report
// texts), partly from download and report threads. LoadResStringCached loads
// each identifier 0..65535 once and hands out copies afterwards.
#include "platform/UnitResString.h"

// The text of a resource string. Identifiers above 65535 are no resource
// identifiers and are loaded on every call; an empty text is never cached, so
// it is loaded again on the next call. A cached text stays as it was first
// loaded: a change of language takes effect when the program restarts.
QString LoadResStringCached(const TResStringRec &res);

// Forgets every cached text, so the next call loads it in the language of
// the moment (tests that show a window in more than one language).
void ClearResStringCache();

// The loader behind the cache (LoadResString by default). For tests: returns
// the previous loader; passing nullptr restores the default.
using TResStringLoader = QString (*)(const TResStringRec &res);
TResStringLoader SetResStringLoader(TResStringLoader loader);

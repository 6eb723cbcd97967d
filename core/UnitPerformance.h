#pragma once
#include "UnitResString.h"

// The text of a resource string, loaded once per identifier and shared by
// every thread afterwards.
QString LoadResStringCached(const TResStringRec &res);

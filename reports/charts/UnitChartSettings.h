#pragma once
// Program settings the charts read at each drawing, with their start-up
// defaults for a setting that is missing or empty.
int ChartNumberOfSdev();             // "NumberOfSdev", 3
double Chart8020PercentOfLow();      // "8020PercentOfLow", 0.8
int Chart8020PercentOfValuesWhich(); // "8020PercentOfValuesWhich", 1
int Chart8020PercentOfLimitWhich();  // "8020PercentOfLimitWhich", 1

#pragma once
// Pauses and waits of the core library, one value per class, with the
// values the program needs as defaults. This is the one place the defaults
// are written.
//
// A class takes its value at construction and reads only that one; a class
// that makes others (the batch saver reads and writes files) takes the whole
// TCoreTimings and hands each its own. Tests pass short timings here;
// nothing of this is process-wide.

// TGmXML and TGmXmlWriter, and whoever reads or writes a file through them:
// how long opening or creating a file another holder keeps busy is retried.
struct TGmXmlTimings
{
    int FileRetryMs = 5000;
};

// TThreadDirectory.
struct TThreadDirectoryTimings
{
    // A burst ends after this long without a change ...
    int QuietMs = 100;
    // ... or, while changes keep coming, after this long, so a folder
    // written without pause still gets an event every second.
    int LongestBurstMs = 1000;
};

// TThreadBatchMonitor.
struct TThreadBatchMonitorTimings
{
    int PeriodMs = 1000; // between looks at the file
};

// TThreadBatchSave.
struct TThreadBatchSaveTimings
{
    int CycleDelayMs = 50; // pause between cycles
};

// What a builder hands down: one value of every class above.
struct TCoreTimings
{
    TGmXmlTimings GmXml;
    TThreadDirectoryTimings ThreadDirectory;
    TThreadBatchMonitorTimings ThreadBatchMonitor;
    TThreadBatchSaveTimings ThreadBatchSave;
};

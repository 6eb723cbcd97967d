/*
 * Fills batches with readings that rise by one and stores them through the batch classes' own
 * save, so the files have whatever form the current writer gives. The text helpers go past those
 * classes and handle plain bytes.
 */
#pragma once
// Small batch files for the folder-contents and saver tests.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <initializer_list>

namespace FileListFixtures {

inline void FillBatch(TBatchItem &b, int readings, double first = 1.0)
{
    b.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, first + i);
    }
    // Taken last, once every row has its kind and value.
    b.Readings = b.CountedReadings();
}

inline void MakeSingleBatchFile(const QString &path, int readings, double first = 1.0)
{
    TBatchItem b;
    FillBatch(b, readings, first);
    b.SaveToFile(path);
}

inline void MakeMultiBatchFile(const QString &path, std::initializer_list<int> readings)
{
    TBatchList l;
    double first = 1;
    for (int n : readings) {
        FillBatch(*l.Add(), n, first);
        // Sizes {3, 2} give readings 1, 2, 3 and then 101, 102.
        first += 100;
    }
    l.SaveToFile(path, false);
}

inline void WriteText(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path); // a new file: truncating one just written costs a flush
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray ReadText(const QString &path)
{
    QFile f(path);
    // A file that does not open reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace FileListFixtures

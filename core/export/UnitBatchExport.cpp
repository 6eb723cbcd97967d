// The three exports of a batch list: BIFF4W workbook, Excel 2003 XML
// spreadsheet and comma text, all from the export grid.
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/export/UnitExcelList.h"
#include "core/export/UnitExcelTemplate.h"
#include "core/export/UnitExportGrid.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitWorkerPool.h"

#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include <fcntl.h>

namespace BatchExportImpl {

const int BlockWidthsChars[ExportBlockColumns] = {30, 40, 7, 7, 20};
const int BlockWidthsPoints[ExportBlockColumns] = {157, 210, 37, 37, 105};

void CheckColumns(int columns)
{
    if (columns > BiffMaxColumns)
        throw Exception(LoadResStringCached(ExportStrings::SColumnsExceeded));
}

void CheckRows(int rows)
{
    if (rows > BiffMaxRows)
        throw Exception(BatchText(ExportStrings::SRowsExceeded, {QString::number(BiffMaxRows)}));
}

// Sheet names of one sheet per batch: the title, or "title (n)" with the
// batch's place among the batches of that title when several share it.
QStringList SheetNames(const TBatchList &list)
{
    std::map<QString, int> total;
    for (int i = 0; i < list.Count(); ++i)
        ++total[list.GetItem(i)->GetTitle()];
    std::map<QString, int> seen;
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) {
        const QString title = list.GetItem(i)->GetTitle();
        const int place = ++seen[title];
        names << (total[title] > 1 ? BatchText(ExportStrings::SSheetNameNumbered,
                                               {title, QString::number(place)})
                                   : title);
    }
    return names;
}

// Cell records of a grid, column by column, for one sheet.
std::vector<std::unique_ptr<TExcelItem>> CellRecords(const TGridArray &grid)
{
    std::vector<std::unique_ptr<TExcelItem>> out;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const bool first = c % ExportBlockColumns == 0;
        for (int r = 0; r < grid.RowCount(); ++r) {
            const TGridCell &cell = grid.Cell(r, c);
            if (IsEmptyCell(cell))
                continue;
            if (const auto *i = std::get_if<std::int64_t>(&cell))
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Number,
                                                           TExcelList::NumberData(r, c, first, double(*i))));
            else if (const auto *d = std::get_if<double>(&cell))
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Number,
                                                           TExcelList::NumberData(r, c, first, *d)));
            else
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Label,
                                                           TExcelList::LabelData(r, c, first, GridCellText(cell))));
        }
    }
    return out;
}

void PutCells(TExcelList &book, int sheet, const TGridArray &grid)
{
    const int last = book.LastCellRecord(sheet);
    if (last >= 0)
        book.InsertRecords(last + 1, CellRecords(grid));
}

// An export written beside its file a piece at a time and renamed over it
// once whole: memory holds about a piece whatever the export's size, and a
// failed or abandoned export leaves the old file as it was. The file is
// written in whole pieces at piece boundaries: the page cache then holds it
// in large blocks of memory, which cost less to fill, to send to the disk
// and to drop when the file is replaced than the small ones that writes of
// odd lengths at odd places leave.
class TPiecewiseFile
{
public:
    // With `writeBack`, each piece is sent to the disk as soon as it is
    // written (for a writer that has time while others make the next).
    explicit TPiecewiseFile(const QString &fileName, bool writeBack = false)
        : FName(fileName), FFile(fileName), FWriteBack(writeBack)
    {
        if (!FFile.open(QIODevice::WriteOnly))
            throw EFCreateError(fileName, FFile.errorString());
        FBytes.reserve(2 * PieceBytes);
    }
    // What is to be written next; appended to by the writer.
    QByteArray &Bytes() { return FBytes; }
    // Writes the whole pieces held.
    void Flush()
    {
        if (FBytes.size() >= PieceBytes)
            WriteHeld(false);
    }
    // Adds `bytes` to what is held and writes the whole pieces.
    void Write(const QByteArray &bytes)
    {
        FBytes.append(bytes);
        Flush();
    }
    void Commit()
    {
        WriteHeld(true);
        if (!FFile.commit())
            throw EWriteError(FName, FFile.errorString());
    }

private:
    static constexpr qsizetype PieceBytes = 256 * 1024;
    // Writes what is held up to the last piece boundary it reaches, or all
    // of it; keeps the rest.
    void WriteHeld(bool all)
    {
        const qint64 end = FWritten + FBytes.size();
        const qsizetype n = all ? FBytes.size() : qsizetype(end / PieceBytes * PieceBytes - FWritten);
        if (n <= 0)
            return;
        WriteAll(FBytes.constData(), n);
        FWritten += n;
        const qsizetype rest = FBytes.size() - n;
        if (rest > 0)
            std::memmove(FBytes.data(), FBytes.constData() + n, size_t(rest));
        FBytes.resize(rest);
        StartWriteBack();
    }
    // A short write is taken up where it stopped: the next one fails with
    // the system's reason (a full disk, a size limit) where there is one.
    void WriteAll(const char *at, qint64 left)
    {
        while (left > 0) {
            const qint64 written = FFile.write(at, left);
            if (written <= 0)
                throw EWriteError(FName, FFile.errorString());
            at += written;
            left -= written;
        }
    }
    // Sends what is written to the disk now, while the rest is made, so that
    // the commit waits for little more than the last piece.
    void StartWriteBack()
    {
        if (!FWriteBack || FWritten - FSentUpTo < PieceBytes || !FFile.flush())
            return;
        if (::sync_file_range(FFile.handle(), FSentUpTo, FWritten - FSentUpTo, SYNC_FILE_RANGE_WRITE) == 0)
            FSentUpTo = FWritten;
    }
    QString FName;
    QSaveFile FFile;
    bool FWriteBack;
    qint64 FWritten = 0;  // bytes written to the file
    qint64 FSentUpTo = 0; // written and sent to the disk
    QByteArray FBytes;
};



QString XmlText(const QString &text);

// Text written straight into a byte array through a pointer: room is
// made before each piece, and Done gives the array its true size.
class TCsvOut
{
public:
    explicit TCsvOut(QByteArray &bytes) : FBytes(bytes) { Resume(); }
    // Takes up writing where the array ends now.
    void Resume()
    {
        FUsed = FBytes.size();
        FBytes.resize(std::max<qsizetype>(FBytes.capacity(), FUsed + 4096));
        FAt = FBytes.data() + FUsed;
        FEnd = FBytes.data() + FBytes.size();
    }
    void Done() { FBytes.resize(FAt - FBytes.data()); }
    [[gnu::always_inline]] void Room(qsizetype n)
    {
        if (FEnd - FAt < n)
            Grow(n);
    }
    char *At() { return FAt; }
    const char *End() const { return FEnd; }
    const char *Base() const { return FBytes.constData(); }
    qsizetype Offset() const { return FAt - FBytes.constData(); }
    void MovedTo(char *end) { FAt = end; }
    [[gnu::always_inline]] void Byte(char c)
    {
        Room(1);
        *FAt++ = c;
    }
    template <std::size_t N>
    [[gnu::always_inline]] void Lit(const char (&text)[N])
    {
        Bytes(text, qsizetype(N - 1));
    }
    [[gnu::always_inline]] void Bytes(const char *bytes, qsizetype n)
    {
        Room(n);
        std::memcpy(FAt, bytes, size_t(n));
        FAt += n;
    }
    [[gnu::always_inline]] void Integer(std::int64_t value)
    {
        Room(24);
        FAt = std::to_chars(FAt, FAt + 24, value).ptr;
    }
    // Text as UTF-8, escaped for XML as XmlText escapes it.
    void XmlText(QStringView text)
    {
        Room(6 * text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80) {
                const QByteArray rest = BatchExportImpl::XmlText(text.mid(i).toString()).toUtf8();
                Bytes(rest.constData(), rest.size());
                return;
            }
            switch (c) {
            case '&': std::memcpy(FAt, "&amp;", 5); FAt += 5; break;
            case '<': std::memcpy(FAt, "&lt;", 4); FAt += 4; break;
            case '>': std::memcpy(FAt, "&gt;", 4); FAt += 4; break;
            case '"': std::memcpy(FAt, "&quot;", 6); FAt += 6; break;
            case '\r': std::memcpy(FAt, "&#13;", 5); FAt += 5; break;
            case '\n': std::memcpy(FAt, "&#10;", 5); FAt += 5; break;
            default:
                if (c >= 0x20 || c == '\t')
                    *FAt++ = char(c);
            }
        }
    }
    // Text as Windows-1252 with each double quote doubled.
    [[gnu::always_inline]] void Text(QStringView text)
    {
        Room(2 * text.size());
        const char16_t *c = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (c[i] >= 0x80 || c[i] == u'"') {
                TextFrom(text.mid(i));
                return;
            }
            *FAt++ = char(c[i]);
        }
    }

private:
    [[gnu::noinline]] void Grow(qsizetype n)
    {
        const qsizetype used = FAt - FBytes.data();
        FBytes.resize(std::max(FBytes.size() * 2, used + n + 4096));
        FAt = FBytes.data() + used;
        FEnd = FBytes.data() + FBytes.size();
    }
    [[gnu::noinline]] void TextFrom(QStringView text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80) {
                QByteArray rest = ToWin1252(text.mid(i));
                rest.replace('"', "\"\"");
                Bytes(rest.constData(), rest.size());
                return;
            }
            *FAt++ = char(c);
            if (c == u'"')
                *FAt++ = '"';
        }
    }

    QByteArray &FBytes;
    qsizetype FUsed = 0;
    char *FAt = nullptr;
    char *FEnd = nullptr;
};

// The comma text of one block's cells of one row, a comma before it unless
// it is the first block.
void CsvBlockRow(TCsvOut &out, TExportBlock &block, int r, bool first, const TNumberTextWriter &numbers)
{
    if (!first)
        out.Byte(',');
    // Most rows are plain readings: written without making cells.
    TExportBlock::TPlainReading reading;
    if (r < block.Height() && block.PlainReading(r, reading)) {
        out.Room(96);
        out.Byte('"');
        out.Integer(reading.Number);
        out.Lit("\",\"");
        if (char *at = reading.Exact ? numbers.PutSteps(out.At(), reading.Steps, reading.Decimals)
                                     : numbers.Put(out.At(), reading.Value))
            out.MovedTo(at);
        else
            out.Text(LocaleNumberText(reading.Value));
        out.Lit("\",\"");
        out.Text(*reading.Side);
        out.Lit("\",\"\",\"");
        out.Text(*reading.Tag);
        out.Byte('"');
        return;
    }
    TGridCell cells[ExportBlockColumns];
    if (r < block.Height())
        block.Row(r, cells);
    for (int k = 0; k < ExportBlockColumns; ++k) {
        if (k > 0)
            out.Byte(',');
        out.Byte('"');
        const TGridCell &cell = cells[k];
        if (const auto *d = std::get_if<double>(&cell)) {
            out.Room(TNumberTextWriter::Room);
            if (char *at = numbers.Put(out.At(), *d))
                out.MovedTo(at);
            else
                out.Text(LocaleNumberText(*d));
        } else if (const auto *t = std::get_if<QString>(&cell)) {
            out.Text(*t);
        } else if (const auto *i = std::get_if<std::int64_t>(&cell)) {
            out.Integer(*i);
        } else if (!IsEmptyCell(cell)) {
            out.Text(GridCellText(cell));
        }
        out.Byte('"');
    }
}

// Rows of the comma text are made a tile of rows at a time: each block
// writes its cells of the tile's rows into its own run of bytes, walking its
// batch's arrays in order, and the rows are then joined from those runs.
// Going across every batch for each row instead reaches into each batch's
// arrays and texts anew per row, and waits on memory most of the time.
constexpr int CsvTileRows = 32;
// Rows times blocks below which the comma text is made without threads, and
// the most threads it takes.
constexpr std::size_t CsvFewestForThreads = 20000;
constexpr int CsvMostThreads = 2;
// Tiles made and not yet written, at most.
constexpr std::size_t CsvTilesAhead = 16;
// Only the first tile holds header rows.
static_assert(CsvTileRows >= ExportHeaderRows);

class TCsvTile
{
public:
    explicit TCsvTile(size_t blocks) : FEnds(blocks * CsvTileRows) {}

    // Rows [first, first + n) of the blocks, appended to `out`.
    void Write(std::vector<TExportBlock> &blocks, int first, int n, const TNumberTextWriter &numbers,
               TCsvOut &out)
    {
        FBytes.resize(0);
        TCsvOut runs(FBytes);
        if (!blocks.empty())
            blocks[0].PrefetchRows(first, n);
        for (size_t b = 0; b < blocks.size(); ++b) {
            TExportBlock &block = blocks[b];
            // The next block's rows come from elsewhere in memory: asked for
            // while this block's are made.
            if (b + 1 < blocks.size())
                blocks[b + 1].PrefetchRows(first, n);
            qsizetype *ends = &FEnds[b * CsvTileRows];
            for (int i = 0; i < n;) {
                // Most rows are plain readings with short plain texts.
                runs.Room(qsizetype(n - i) * PlainRoom);
                char *at = runs.At();
                i += block.PutPlainCsvRows(at, runs.End(), first + i, n - i, b > 0, runs.Base(), ends + i, numbers);
                runs.MovedTo(at);
                if (i < n) {
                    CsvBlockRow(runs, block, first + i, b == 0, numbers);
                    ends[i++] = runs.Offset();
                }
            }
        }
        // Runs are mostly short: each is copied as a whole number of chunks,
        // which the room made here and at the end of the runs allows.
        const qsizetype written = runs.Offset();
        runs.Room(Chunk);
        const char *bytes = FBytes.constData();
        out.Room(written + 2 * qsizetype(n) + Chunk);
        char *to = out.At();
        for (int i = 0; i < n; ++i) {
            for (size_t b = 0; b < blocks.size(); ++b) {
                const qsizetype at = i > 0 ? FEnds[b * CsvTileRows + size_t(i) - 1]
                                           : (b > 0 ? FEnds[(b - 1) * CsvTileRows + size_t(n) - 1] : 0);
                const qsizetype length = FEnds[b * CsvTileRows + size_t(i)] - at;
                for (qsizetype done = 0; done < length; done += Chunk)
                    std::memcpy(to + done, bytes + at + done, Chunk);
                to += length;
            }
            std::memcpy(to, "\r\n", 2);
            to += 2;
        }
        out.MovedTo(to);
    }

private:
    static constexpr qsizetype PlainRoom = 192;
    static constexpr qsizetype Chunk = 32;
    QByteArray FBytes;
    std::vector<qsizetype> FEnds; // end of block b's run of row i at b * CsvTileRows + i
};

// The tiles of a comma text, made by this thread and by threads lent from
// the program's pool. Every maker takes the next tile not yet taken, as long
// as it is within a window of the tiles written (memory in flight stays
// bounded); whoever makes the tile to write next writes it and the made
// tiles after it, one writer at a time, so no thread waits on another to
// write. The first tile, which holds the header rows, is this thread's: only
// it reads the batches' statistics.
class TCsvRows
{
public:
    TCsvRows(const std::vector<TExportBlock> &blocks, int height, const TNumberTextWriter &numbers,
             TPiecewiseFile &file)
        : FBlocks(blocks), FHeight(height), FTiles(std::size_t(height + CsvTileRows - 1) / CsvTileRows),
          FNumbers(numbers), FFile(file)
    {
    }

    // Makes and writes every tile, with up to `helpers` threads of the pool;
    // throws what failed first.
    void Run(int helpers)
    {
        std::unique_ptr<TWorkerPool::TLoan> loan;
        if (helpers > 0 && FTiles > 1)
            loan = SharedWorkers().Lend(helpers, [this](int) { Help(); });
        try {
            std::vector<TExportBlock> blocks = FBlocks;
            TCsvTile maker(FBlocks.size());
            if (FTiles > 0)
                Make(0, blocks, maker);
            for (;;) {
                std::size_t tile = 0;
                {
                    std::unique_lock lock(FLock);
                    ++FWaiting;
                    FChange.wait(lock, [&] { return FStopped || FWritten == FTiles || Free(); });
                    --FWaiting;
                    if (FStopped || FWritten == FTiles)
                        break;
                    tile = FNext++;
                }
                Make(tile, blocks, maker);
            }
        } catch (...) {
            Stop(nullptr);
            loan.reset(); // waits for the helpers
            throw;
        }
        loan.reset();
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    struct TSlot
    {
        QByteArray Bytes;
        bool Made = false;
        std::exception_ptr Error;
    };

    // A tile may be taken.
    bool Free() const { return FNext < FTiles && FNext < FWritten + CsvTilesAhead; }

    // A pool thread's share: tiles while there are any, on its own copy of
    // the blocks (they count the readings as they go). What it does not
    // make, Run makes.
    void Help()
    {
        try {
            std::vector<TExportBlock> blocks = FBlocks;
            TCsvTile maker(FBlocks.size());
            for (;;) {
                std::size_t tile = 0;
                {
                    std::unique_lock lock(FLock);
                    ++FWaiting;
                    FChange.wait(lock, [&] { return FStopped || FNext >= FTiles || Free(); });
                    --FWaiting;
                    if (FStopped || FNext >= FTiles)
                        return;
                    tile = FNext++;
                }
                Make(tile, blocks, maker);
            }
        } catch (...) {
        }
    }

    // Makes a tile taken by the caller into its slot, free since the tile a
    // window before it was written; then writes what is ready.
    void Make(std::size_t tile, std::vector<TExportBlock> &blocks, TCsvTile &maker)
    {
        TSlot &slot = FSlots[tile % CsvTilesAhead];
        std::exception_ptr error;
        try {
            const int first = int(tile) * CsvTileRows;
            slot.Bytes.resize(0);
            TCsvOut out(slot.Bytes);
            maker.Write(blocks, first, std::min(CsvTileRows, FHeight - first), FNumbers, out);
            out.Done();
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(FLock);
        slot.Made = true;
        slot.Error = error;
        if (FWriting)
            return; // the writer takes it up if it is next
        FWriting = true;
        while (!FStopped && FWritten < FTiles && FSlots[FWritten % CsvTilesAhead].Made) {
            TSlot &next = FSlots[FWritten % CsvTilesAhead];
            lock.unlock();
            std::exception_ptr failed = next.Error;
            if (!failed) {
                try {
                    FFile.Write(next.Bytes);
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            lock.lock();
            if (failed) {
                FWriting = false;
                lock.unlock();
                Stop(failed);
                return;
            }
            next.Made = false;
            ++FWritten;
            if (FWritten == FTiles)
                FChange.notify_all();
            else if (FWaiting > 0)
                FChange.notify_one(); // one more tile may be taken
        }
        FWriting = false;
    }

    // Ends the work: no more tiles are taken or written.
    void Stop(std::exception_ptr error)
    {
        std::lock_guard lock(FLock);
        if (error && !FError)
            FError = error;
        FStopped = true;
        FChange.notify_all();
    }

    const std::vector<TExportBlock> &FBlocks; // never made rows of: each maker copies them
    const int FHeight;
    const std::size_t FTiles;
    const TNumberTextWriter &FNumbers;
    TPiecewiseFile &FFile; // written by the one writer of the moment
    std::mutex FLock;      // guards what follows and each slot's Made and Error
    std::condition_variable FChange; // a tile written (one more may be taken), or the end
    std::size_t FNext = 1;           // the tile to take next; the first is Run's
    std::size_t FWritten = 0;
    bool FWriting = false; // a maker is writing
    bool FStopped = false;
    std::exception_ptr FError;
    int FWaiting = 0; // makers waiting to take a tile
    TSlot FSlots[CsvTilesAhead];
};

// The blocks of the batches, tagRows tag rows each; `height` the tallest.
std::vector<TExportBlock> Blocks(const TBatchList &list, const QString &baseFolder, int tagRows, int &height)
{
    std::vector<TExportBlock> blocks;
    blocks.reserve(size_t(list.Count()));
    height = 0;
    const auto labels = std::make_shared<const TExportHeaderLabels>(ExportHeaderLabels());
    for (int i = 0; i < list.Count(); ++i) {
        blocks.emplace_back(*list.GetItem(i), baseFolder, tagRows, labels);
        height = std::max(height, blocks.back().Height());
    }
    return blocks;
}

// Text for XML content and attributes. Line breaks are kept as character
// references; other control characters cannot stand in XML 1.0 and go.
QString XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += ch; break;
        default:
            if (ch.unicode() >= 0x20 && ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF)
                out += ch;
        }
    }
    return out;
}

QString XmlNumber(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString XmlDateTime(TDateTime v)
{
    const QDateTime dt = DateTimeToQDateTime(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString();
}


void XmlLine(QByteArray &out, const QString &line)
{
    out += line.toUtf8();
    out += "\r\n";
}


// A cell of the XML spreadsheet: its column (from 1), type and data.
template <std::size_t N>
void XmlCellStart(TCsvOut &out, std::int64_t column, const char (&type)[N])
{
    out.Lit("    <Cell ss:Index=\"");
    out.Integer(column);
    out.Lit("\">\r\n     <Data ss:Type=\"");
    out.Lit(type);
    out.Lit("\">");
}

void XmlCellEnd(TCsvOut &out)
{
    out.Lit("</Data>\r\n    </Cell>\r\n");
}

// Rows [first, end) of a worksheet of the XML spreadsheet, the blocks side by
// side, cells written straight to UTF-8 bytes.
void XmlRows(std::vector<TExportBlock> &blocks, int first, int end, const TNumberTextWriter &numbers,
             QByteArray &bytes)
{
    TCsvOut out(bytes);
    TGridCell cells[ExportBlockColumns];
    TExportBlock::TPlainReading reading;
    for (int r = first; r < end; ++r) {
        out.Lit("   <Row ss:Index=\"");
        out.Integer(r + 1);
        out.Lit("\">\r\n");
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (r >= blocks[b].Height())
                continue;
            const std::int64_t column = std::int64_t(b) * ExportBlockColumns + 1;
            // Most rows are plain readings: written without making cells.
            if (blocks[b].PlainReading(r, reading)) {
                XmlCellStart(out, column, "Number");
                out.Integer(reading.Number);
                XmlCellEnd(out);
                XmlCellStart(out, column + 1, "Number");
                out.Room(TNumberTextWriter::Room);
                if (char *at = reading.Exact ? numbers.PutSteps(out.At(), reading.Steps, reading.Decimals)
                                             : numbers.Put(out.At(), reading.Value))
                    out.MovedTo(at);
                else
                    out.XmlText(XmlNumber(reading.Value));
                XmlCellEnd(out);
                XmlCellStart(out, column + 2, "String");
                out.XmlText(*reading.Side);
                XmlCellEnd(out);
                XmlCellStart(out, column + 3, "String");
                XmlCellEnd(out);
                XmlCellStart(out, column + 4, "String");
                out.XmlText(*reading.Tag);
                XmlCellEnd(out);
                continue;
            }
            blocks[b].Row(r, cells);
            for (int k = 0; k < ExportBlockColumns; ++k) {
                const TGridCell &cell = cells[k];
                if (IsEmptyCell(cell))
                    continue;
                if (const auto *i = std::get_if<std::int64_t>(&cell)) {
                    XmlCellStart(out, column + k, "Number");
                    out.Integer(*i);
                } else if (const auto *d = std::get_if<double>(&cell)) {
                    XmlCellStart(out, column + k, "Number");
                    out.Room(TNumberTextWriter::Room);
                    if (char *at = numbers.Put(out.At(), *d))
                        out.MovedTo(at);
                    else
                        out.XmlText(XmlNumber(*d));
                } else if (const auto *t = std::get_if<TGridDateTime>(&cell)) {
                    XmlCellStart(out, column + k, "DateTime");
                    out.XmlText(XmlDateTime(t->Value));
                } else if (const auto *text = std::get_if<QString>(&cell)) {
                    XmlCellStart(out, column + k, "String");
                    out.XmlText(*text);
                } else {
                    XmlCellStart(out, column + k, "String");
                    out.XmlText(GridCellText(cell));
                }
                XmlCellEnd(out);
            }
        }
        out.Lit("   </Row>\r\n");
    }
    out.Done();
}

// The start of a worksheet of `blocks` blocks, up to its first row.
void XmlWorksheetStart(QByteArray &out, const QString &name, int blocks)
{
    XmlLine(out, QStringLiteral(" <Worksheet ss:Name=\"%1\">").arg(XmlText(name)));
    XmlLine(out, QStringLiteral("  <Table>"));
    for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < ExportBlockColumns; ++k)
            XmlLine(out, QStringLiteral("   <Column ss:Index=\"%1\" ss:AutoFitWidth=\"0\" ss:Width=\"%2.00\"/>")
                             .arg(b * ExportBlockColumns + k + 1)
                             .arg(BlockWidthsPoints[k]));
}

void XmlWorksheetEnd(QByteArray &out)
{
    XmlLine(out, QStringLiteral("  </Table>"));
    XmlLine(out, QStringLiteral(" </Worksheet>"));
}


} // namespace BatchExportImpl

using namespace BatchExportImpl;

void TBatchList::ExportToExcel(const QString &baseFolder, const QString &fileName, bool oneSheet) const
{
    TExcelList book;
    book.LoadFromBytes(WorkbookTemplate());
    if (oneSheet) {
        // The limits are checked before the grid is built.
        int tagRows = 0;
        int readingRows = 0;
        for (int i = 0; i < Count(); ++i) {
            tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
            readingRows = std::max(readingRows, GetItem(i)->Rows);
        }
        CheckColumns(Count() * ExportBlockColumns);
        if (Count() > 0)
            CheckRows(ExportHeaderRows + tagRows + readingRows);
        TGridArray grid;
        int columns = 0;
        int rows = 0;
        BuildExportGrid(baseFolder, columns, grid, rows);
        for (int b = 0; b * ExportBlockColumns < columns; ++b)
            for (int k = 0; k < ExportBlockColumns; ++k)
                book.SetColumnWidth(0, b * ExportBlockColumns + k, BlockWidthsChars[k]);
        PutCells(book, 0, grid);
    } else {
        for (int i = 0; i < Count(); ++i)
            CheckRows(ExportHeaderRows + GetItem(i)->Tags.Count() + GetItem(i)->Rows);
        for (int i = 1; i < Count(); ++i)
            book.CloneSheet(0);
        const QStringList names = SheetNames(*this);
        for (int s = 0; s < Count(); ++s)
            book.SetSheetName(s, names[s]);
        for (int s = 0; s < Count(); ++s)
            for (int k = 0; k < ExportBlockColumns; ++k)
                book.SetColumnWidth(s, k, BlockWidthsChars[k]);
        // Cells from the last sheet back: finding a sheet's records then
        // walks only sheets that hold no cells yet.
        for (int s = Count() - 1; s >= 0; --s) {
            TGridArray grid;
            int column = 0;
            int rows = 0;
            const TBatchItem *batch = GetItem(s);
            batch->FillExportGrid(baseFolder, column, batch->Tags.Count(), grid, rows);
            PutCells(book, s, grid);
        }
    }
    book.SaveToFile(fileName);
}

void TBatchList::ExportToExcelXml(const QString &baseFolder, const QString &fileName, bool oneSheet) const
{
    if (oneSheet)
        CheckColumns(Count() * ExportBlockColumns);
    const TNumberTextWriter numbers(true);
    TPiecewiseFile file(fileName);
    QByteArray &out = file.Bytes();
    XmlLine(out, QStringLiteral("<?xml version=\"1.0\"?>"));
    XmlLine(out, QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    XmlLine(out, QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    XmlLine(out, QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    XmlLine(out, QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    XmlLine(out, QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
    XmlLine(out, QStringLiteral(" <ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"/>"));
    // Rows are written as they are made, into the one piece of the file held
    // in memory.
    const auto rows = [&](std::vector<TExportBlock> &blocks, int height) {
        for (int r = 0; r < height; ++r) {
            XmlRows(blocks, r, r + 1, numbers, out);
            file.Flush();
        }
    };
    if (oneSheet) {
        int tagRows = 0;
        for (int i = 0; i < Count(); ++i)
            tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
        int height = 0;
        std::vector<TExportBlock> blocks = Blocks(*this, baseFolder, tagRows, height);
        XmlWorksheetStart(out, QStringLiteral("Sheet1"), int(blocks.size()));
        rows(blocks, height);
        XmlWorksheetEnd(out);
    } else {
        const QStringList names = SheetNames(*this);
        for (int s = 0; s < Count(); ++s) {
            const TBatchItem *batch = GetItem(s);
            std::vector<TExportBlock> block;
            block.emplace_back(*batch, baseFolder, batch->Tags.Count());
            XmlWorksheetStart(out, names[s], 1);
            rows(block, block.front().Height());
            XmlWorksheetEnd(out);
        }
    }
    XmlLine(out, QStringLiteral("</Workbook>"));
    file.Commit();
}

void TBatchList::ExportToCsv(const QString &baseFolder, const QString &fileName, int threads) const
{
    int tagRows = 0;
    for (int i = 0; i < Count(); ++i)
        tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
    int height = 0;
    const std::vector<TExportBlock> blocks = Blocks(*this, baseFolder, tagRows, height);
    // Every cell quoted, rows ended by CR LF, Windows-1252 bytes; numbers as
    // the locale writes them.
    const TNumberTextWriter numbers;
    TPiecewiseFile file(fileName, true);
    // A small export is made here alone.
    if (threads < 0)
        threads = std::size_t(height) * blocks.size() < CsvFewestForThreads
                      ? 0
                      : std::min(CsvMostThreads, SharedWorkers().Size());
    TCsvRows(blocks, height, numbers, file).Run(threads);
    file.Commit();
}

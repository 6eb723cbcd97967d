/*
 * Holds a workbook as a flat vector of records and finds sheets by counting record ids, so a sheet
 * number is just the n-th BUNDLEHEADER. Loading splits a byte stream into records; the editing
 * methods then look up indexes, rewrite record data in place or insert new records. Every
 * insertion or deletion shifts later indexes, so those methods drop the cached last-cell positions
 * in FLastCell. Stored sizes and the bundle offset may go stale during editing; SaveToBytes
 * recomputes them before it joins the records into bytes.
 */
#include "core/export/UnitExcelList.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"

#include <QBuffer>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace ExcelListImpl {

void XlsPut16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Overwrites four bytes in place, lowest first, so data must already reach at + 4 bytes. 372
// (0x174) becomes 74 01 00 00.
void XlsSet32(QByteArray &data, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray NameBytes(const QString &name)
{
    // The cut comes after conversion because the name's length is stored in a single byte.
    return ToWin1252(name).left(255);
}

} // namespace ExcelListImpl

using namespace ExcelListImpl;

void TExcelItem::Assign(const TExcelItem *source)
{
    if (!source)
        return;
    // Owner is left alone, so this record keeps its place in its own list.
    RecordId = source->RecordId;
    Data = source->Data;
}

bool TExcelItem::LoadFromStream(QIODevice &device)
{
    char head[4];
    if (device.read(head, 4) != 4)
        return false;
    // The casts to unsigned stop a byte such as 0x8F from sign-extending into the high bits. Bytes
    // 8F 00 0B 00 give id 0x008F and length 11.
    RecordId = std::uint16_t(std::uint8_t(head[0]) | (std::uint8_t(head[1]) << 8));
    const int length = std::uint8_t(head[2]) | (std::uint8_t(head[3]) << 8);
    Data = device.read(length);
    return Data.size() == length;
}

void TExcelItem::WriteToStream(QByteArray &out) const
{
    XlsPut16(out, RecordId);
    XlsPut16(out, Length());
    out.append(Data);
}

qint64 TExcelItem::StreamOffset() const
{
    if (!Owner)
        return 0;
    const int index = Owner->IndexOf(this);
    // A record that is first, or not found in its owner, gives 0.
    return index <= 0 ? 0 : Owner->RecordsSize(0, index - 1);
}

TExcelList::TExcelList()
{
    ResetLastCells();
}

TExcelList::~TExcelList() = default;

void TExcelList::ResetLastCells()
{
    // -1 means unknown. Zero would pass the >= 0 test in PutLabel and PutNumber and be taken for a
    // real index.
    FLastCell.fill(-1);
}

int TExcelList::IndexOf(const TExcelItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].get() == item)
            return i;
    return -1;
}

void TExcelList::Clear()
{
    FItems.clear();
    ResetLastCells();
}

void TExcelList::LoadFromStream(QIODevice &device)
{
    Clear();
    for (;;) {
        auto item = std::make_unique<TExcelItem>(this);
        // Reading stops without an error at the first incomplete record, which is dropped; the
        // records before it stay loaded.
        if (!item->LoadFromStream(device))
            break;
        FItems.push_back(std::move(item));
    }
}

void TExcelList::LoadFromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const array to work on.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

QByteArray TExcelList::SaveToBytes()
{
    // Both fixes overwrite fixed four-byte fields, so no record changes length and the size
    // reserved below is exact.
    FixSheetSizes();
    FixSheetOffsets();
    QByteArray out;
    out.reserve(qsizetype(RecordsSize(0, Count() - 1)));
    for (const auto &item : FItems)
        item->WriteToStream(out);
    return out;
}

void TExcelList::SaveToFile(const QString &fileName)
{
    const QByteArray bytes = SaveToBytes();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName, file.errorString());
    // If this throws, the QSaveFile is destroyed uncommitted and an existing target keeps its old
    // content.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(fileName, file.errorString());
}

TExcelItem *TExcelList::AddRecord(std::uint16_t id, const QByteArray &data)
{
    ResetLastCells();
    FItems.push_back(std::make_unique<TExcelItem>(this, id, data));
    // The list owns the record. The pointer survives later insertions, since the vector moves only
    // the unique_ptrs, but not Delete or Clear.
    return FItems.back().get();
}

TExcelItem *TExcelList::InsertRecord(int index, std::uint16_t id, const QByteArray &data)
{
    ResetLastCells();
    // An index below 0 inserts at the front, one past the end appends.
    index = std::clamp(index, 0, Count());
    auto it = FItems.insert(FItems.begin() + index, std::make_unique<TExcelItem>(this, id, data));
    return it->get();
}

void TExcelList::InsertRecords(int index, std::vector<std::unique_ptr<TExcelItem>> records)
{
    ResetLastCells();
    index = std::clamp(index, 0, Count());
    // Records may come from elsewhere; StreamOffset depends on Owner being this list.
    for (auto &r : records)
        r->Owner = this;
    FItems.insert(FItems.begin() + index, std::make_move_iterator(records.begin()),
                  std::make_move_iterator(records.end()));
}

void TExcelList::Delete(int index)
{
    ResetLastCells();
    // Unlike insertion there is no clamping: index must be within 0 to Count() - 1.
    FItems.erase(FItems.begin() + index);
}

int TExcelList::FindRecord(int n, std::uint16_t id) const
{
    int seen = 0;
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->RecordId == id && seen++ == n)
            return i;
    return -1;
}

int TExcelList::SheetCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(),
                             [](const auto &item) { return item->RecordId == BiffRecords::BundleHeader; }));
}

int TExcelList::SheetStart(int sheet) const
{
    return FindRecord(sheet, BiffRecords::BundleHeader);
}

int TExcelList::SheetEntry(int sheet) const
{
    return FindRecord(sheet, BiffRecords::SheetName);
}

int TExcelList::SheetEnd(int sheet) const
{
    const int start = SheetStart(sheet);
    if (start < 0)
        return -1;
    // The first EOF after the header closes the sheet; the workbook's own EOF comes later.
    for (int i = start; i < Count(); ++i)
        if (FItems[size_t(i)]->RecordId == BiffRecords::Eof)
            return i;
    return -1;
}

int TExcelList::LastCellRecord(int sheet) const
{
    const int start = SheetStart(sheet);
    const int end = SheetEnd(sheet);
    if (start < 0 || end < 0)
        return -1;
    // Searching backwards finds the newest cell quickly. DIMENSIONS counts too, so a sheet without
    // cells still has a place to insert after.
    for (int i = end; i >= start; --i) {
        const std::uint16_t id = FItems[size_t(i)]->RecordId;
        if (id == BiffRecords::Dimensions || id == BiffRecords::Number || id == BiffRecords::Label ||
            id == BiffRecords::Row)
            return i;
    }
    return -1;
}

QByteArray TExcelList::LabelData(int row, int column, bool firstColumn, const QString &text)
{
    const QByteArray bytes = ToWin1252(text).left(BiffMaxLabelLength);
    QByteArray d;
    d.reserve(8 + bytes.size());
    XlsPut16(d, std::uint16_t(row));
    XlsPut16(d, std::uint16_t(column));
    // Indexes of the template's XF records: 22 is bold, 21 regular. Row 3, column 1, "Hi" outside
    // the first column gives 03 00 01 00 15 00 02 00 48 69.
    XlsPut16(d, firstColumn ? 22 : 21);
    XlsPut16(d, std::uint16_t(bytes.size()));
    d.append(bytes);
    return d;
}

QByteArray TExcelList::NumberData(int row, int column, bool firstColumn, double value)
{
    QByteArray d;
    d.reserve(14);
    XlsPut16(d, std::uint16_t(row));
    XlsPut16(d, std::uint16_t(column));
    XlsPut16(d, firstColumn ? 22 : 21);
    char raw[8];
    std::memcpy(raw, &value, 8); // little-endian IEEE double on every target we build for
    d.append(raw, 8);
    return d;
}

void TExcelList::PutLabel(int row, int column, bool firstColumn, const QString &text, int sheet)
{
    const bool indexed = sheet >= 0 && sheet < int(FLastCell.size());
    // The cached position saves a scan for each cell when one sheet is filled in a run. Sheets
    // beyond the cache are searched every time.
    int last = indexed && FLastCell[size_t(sheet)] >= 0 ? FLastCell[size_t(sheet)] : LastCellRecord(sheet);
    if (last < 0)
        return;
    InsertRecord(last + 1, BiffRecords::Label, LabelData(row, column, firstColumn, text));
    // Must follow InsertRecord, which clears the whole cache. With last = 50 the cell lands at 51
    // and the next one at 52; only the sheet written last stays cached.
    if (indexed)
        FLastCell[size_t(sheet)] = last + 1;
}

void TExcelList::PutNumber(int row, int column, bool firstColumn, double value, int sheet)
{
    const bool indexed = sheet >= 0 && sheet < int(FLastCell.size());
    int last = indexed && FLastCell[size_t(sheet)] >= 0 ? FLastCell[size_t(sheet)] : LastCellRecord(sheet);
    if (last < 0)
        return;
    InsertRecord(last + 1, BiffRecords::Number, NumberData(row, column, firstColumn, value));
    if (indexed)
        FLastCell[size_t(sheet)] = last + 1;
}

void TExcelList::SetSheetName(int sheet, const QString &name)
{
    const int entry = SheetEntry(sheet);
    const int start = SheetStart(sheet);
    const int end = SheetEnd(sheet);
    if (entry < 0 || start < 0 || end < 0)
        return;
    const QByteArray bytes = NameBytes(name);
    QByteArray entryData;
    entryData.append(char(bytes.size()));
    entryData.append(bytes);
    FItems[size_t(entry)]->Data = entryData;
    QByteArray header(4, '\0');
    // The size covers the records after the BUNDLEHEADER up to and including EOF, not the header
    // itself.
    XlsSet32(header, 0, std::uint32_t(RecordsSize(start + 1, end)));
    header.append(entryData);
    FItems[size_t(start)]->Data = header;
}

void TExcelList::SetColumnWidth(int sheet, int column, int widthChars)
{
    const int start = SheetStart(sheet);
    const int end = SheetEnd(sheet);
    if (start < 0 || end < 0 || column < 0 || column > 255)
        return;
    int widthRecord = -1;
    int gcw = -1;
    for (int i = start; i <= end; ++i) {
        const std::uint16_t id = FItems[size_t(i)]->RecordId;
        // Ends on the last width record, so new COLINFO records follow earlier ones.
        if (id == BiffRecords::DefColWidth || id == BiffRecords::ColInfo)
            widthRecord = i;
        else if (id == BiffRecords::Gcw)
            gcw = i;
    }
    if (widthRecord < 0 || gcw < 0)
        return;
    QByteArray &bits = FItems[size_t(gcw)]->Data;
    // After a two-byte count, GCW holds one bit per column, set for standard width. Column 10 is
    // bit 2 of byte 3; clearing it lets the COLINFO width apply. This is done before the
    // insertion, which could shift gcw.
    const int at = 2 + column / 8;
    if (at < bits.size())
        bits[at] = char(std::uint8_t(bits[at]) & ~(1u << (column % 8)));
    QByteArray d;
    XlsPut16(d, std::uint16_t(column));
    XlsPut16(d, std::uint16_t(column));
    // Widths are in 1/256 of a character: 12 becomes 3072. The clamp to 255 keeps the shifted
    // value within 16 bits.
    XlsPut16(d, std::uint16_t(std::clamp(widthChars, 0, 255) << 8));
    XlsPut16(d, 15);
    XlsPut16(d, 0);
    XlsPut16(d, 0);
    InsertRecord(widthRecord + 1, BiffRecords::ColInfo, d);
}

int TExcelList::CloneSheet(int sheet)
{
    // b is both the old sheet count and the index of the new sheet. It is also returned when
    // nothing is cloned, so only SheetCount() tells the two apart.
    const int b = SheetCount();
    const int lastEnd = SheetEnd(b - 1);
    const int lastEntry = FindRecord(b - 1, BiffRecords::SheetName);
    const int selection = FindRecord(b - 1, BiffRecords::Selection);
    const int start = SheetStart(sheet);
    const int end = SheetEnd(sheet);
    const int entry = SheetEntry(sheet);
    if (lastEnd < 0 || lastEntry < 0 || selection < 0 || start < 0 || end < 0 || entry < 0)
        return b;
    const std::uint16_t windowIds[4] = {BiffRecords::Window, BiffRecords::Window1, BiffRecords::Window2,
                                        BiffRecords::Selection};
    std::vector<std::unique_ptr<TExcelItem>> window;
    for (std::uint16_t id : windowIds) {
        const int at = FindRecord(sheet + 1, id);
        // Giving up here leaves the list unchanged, as the copies are still held locally.
        if (at < 0)
            return b;
        window.push_back(std::make_unique<TExcelItem>(this, id, FItems[size_t(at)]->Data));
    }
    if (!window[0]->Data.isEmpty())
        window[0]->Data[0] = char(b + 1);
    std::vector<std::unique_ptr<TExcelItem>> records;
    for (int i = start; i <= end; ++i)
        records.push_back(std::make_unique<TExcelItem>(this, FItems[size_t(i)]->RecordId, FItems[size_t(i)]->Data));
    auto entryCopy = std::make_unique<TExcelItem>(this, BiffRecords::SheetName, FItems[size_t(entry)]->Data);

    // From the back, so the noted indexes stay valid.
    InsertRecords(lastEnd + 1, std::move(records));
    std::vector<std::unique_ptr<TExcelItem>> one;
    one.push_back(std::move(entryCopy));
    InsertRecords(lastEntry, std::move(one));
    InsertRecords(selection + 1, std::move(window));
    return b;
}

qint64 TExcelList::RecordsSize(int first, int last) const
{
    qint64 size = 0;
    // Out-of-range ends are trimmed, and an empty range such as 0 to -1 gives 0.
    for (int i = std::max(first, 0); i <= last && i < Count(); ++i)
        size += FItems[size_t(i)]->RecordSize();
    return size;
}

void TExcelList::FixSheetSizes()
{
    for (int s = 0, n = SheetCount(); s < n; ++s) {
        const int start = SheetStart(s);
        const int end = SheetEnd(s);
        // A header without a name after its size field is left as it is.
        if (start < 0 || end < 0 || FItems[size_t(start)]->Data.size() <= 4)
            continue;
        XlsSet32(FItems[size_t(start)]->Data, 0, std::uint32_t(RecordsSize(start + 1, end)));
    }
}

void TExcelList::FixSheetOffsets()
{
    const int first = SheetStart(0);
    if (first < 0)
        return;
    // Cloning also adds records ahead of the first BUNDLEHEADER. The template's 372 grows to 438
    // after one clone: 55 bytes of window records and 11 for the name "Sheet1".
    const std::uint32_t offset = std::uint32_t(RecordsSize(0, first - 1));
    for (auto &item : FItems)
        if (item->RecordId == BiffRecords::BundlesOffset && item->Data.size() >= 4)
            XlsSet32(item->Data, 0, offset);
}

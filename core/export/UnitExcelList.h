#pragma once
// A BIFF4W workbook as a list of records, edited in memory: sheets cloned
// and renamed, column widths set, cell records inserted; sizes and offsets
// fixed when saving.
#include "platform/UnitException.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TExcelList;

namespace BiffRecords {
inline constexpr std::uint16_t Bof = 0x0409;
inline constexpr std::uint16_t Eof = 0x000A;
inline constexpr std::uint16_t DefColWidth = 0x0055;
inline constexpr std::uint16_t ColInfo = 0x007D;
inline constexpr std::uint16_t SheetName = 0x0085;
inline constexpr std::uint16_t BundlesOffset = 0x008E;
inline constexpr std::uint16_t BundleHeader = 0x008F;
inline constexpr std::uint16_t Gcw = 0x00AB;
inline constexpr std::uint16_t Dimensions = 0x0200;
inline constexpr std::uint16_t Number = 0x0203;
inline constexpr std::uint16_t Label = 0x0204;
inline constexpr std::uint16_t Row = 0x0208;
inline constexpr std::uint16_t Window = 0x0038;
inline constexpr std::uint16_t Window1 = 0x003D;
inline constexpr std::uint16_t Window2 = 0x023E;
inline constexpr std::uint16_t Selection = 0x001D;
} // namespace BiffRecords

// What the format holds per sheet.
inline constexpr int BiffMaxRows = 16384;
inline constexpr int BiffMaxColumns = 255;
// Characters a LABEL cell takes; longer texts are cut there.
inline constexpr int BiffMaxLabelLength = 255;

class TExcelItem
{
public:
    explicit TExcelItem(TExcelList *owner = nullptr, std::uint16_t id = 0, QByteArray data = {})
        : Owner(owner), RecordId(id), Data(std::move(data)) {}

    TExcelList *Owner; // not owned
    std::uint16_t RecordId;
    QByteArray Data; // at most 65535 bytes
    std::uint16_t Length() const { return std::uint16_t(Data.size()); }

    // Copies id and data; a null source is ignored.
    void Assign(const TExcelItem *source);
    // Data: the text's length byte-count and bytes.
    void SetData(const QByteArray &data) { Data = data; }
    // One record from the device; false at its end (or a record cut short).
    bool LoadFromStream(QIODevice &device);
    void WriteToStream(QByteArray &out) const;
    int RecordSize() const { return 4 + int(Data.size()); }
    // Sum of RecordSize of the records before this one in its owner.
    qint64 StreamOffset() const;
};

class TExcelList
{
public:
    TExcelList();
    ~TExcelList();
    TExcelList(const TExcelList &) = delete;
    TExcelList &operator=(const TExcelList &) = delete;

    void LoadFromStream(QIODevice &device);
    void LoadFromBytes(const QByteArray &bytes);
    // Fixes sizes and offsets, then writes beside the target and renames.
    void SaveToFile(const QString &fileName);
    QByteArray SaveToBytes();

    int Count() const { return int(FItems.size()); }
    TExcelItem *GetItem(int index) const { return FItems.at(size_t(index)).get(); }
    TExcelItem *AddRecord(std::uint16_t id = 0, const QByteArray &data = {});
    TExcelItem *InsertRecord(int index, std::uint16_t id = 0, const QByteArray &data = {});
    // Inserts many records at once before index (one move of the tail).
    void InsertRecords(int index, std::vector<std::unique_ptr<TExcelItem>> records);
    void Delete(int index);
    void Clear();

    int SheetCount() const;
    int SheetStart(int sheet) const; // index of its BUNDLEHEADER, -1 when none
    int SheetEntry(int sheet) const; // index of its 0x0085 record, -1 when none
    int SheetEnd(int sheet) const;   // its EOF, -1 when none
    // Index of the n-th (from 0) record with the id, -1 when absent.
    int FindRecord(int n, std::uint16_t id) const;
    int LastCellRecord(int sheet) const;

    void PutLabel(int row, int column, bool firstColumn, const QString &text, int sheet);
    void PutNumber(int row, int column, bool firstColumn, double value, int sheet);
    // Record data of a LABEL or NUMBER cell.
    static QByteArray LabelData(int row, int column, bool firstColumn, const QString &text);
    static QByteArray NumberData(int row, int column, bool firstColumn, double value);

    void SetSheetName(int sheet, const QString &name);
    void SetColumnWidth(int sheet, int column, int widthChars);
    int CloneSheet(int sheet);
    qint64 RecordsSize(int first, int last) const;
    void FixSheetSizes();
    void FixSheetOffsets();

private:
    friend class TExcelItem;
    void ResetLastCells();
    int IndexOf(const TExcelItem *item) const;

    std::vector<std::unique_ptr<TExcelItem>> FItems;
    std::array<int, 1024> FLastCell{};
};

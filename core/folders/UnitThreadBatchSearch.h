#pragma once
// Searches a data folder and all its sub-folders for files whose name or
// batch header fields contain a text, reporting hits as they are found (the
// first at once, then a few at a time). A folder's entries are examined as
// the disk gives them; a hit's header comes from the folder's cache (read
// once a folder has many batch hits, never written) or from the file. Only
// batch files that a header criterion needs are opened whole. Folders
// reached through a symbolic link are not entered.
//
//   auto *search = std::make_unique<TThreadBatchSearch>(folder, criteria, text).release();
//   search->OnFound = [...] { results.Add()->Assign(search->FileItem.get()); };
//   search->OnTerminate = [...](TVostThread *) { ... forget the pointer ... };
//   search->SetFreeOnTerminate(true);
//   search->Start();
#include "core/files/UnitFileList.h"
#include "platform/UnitVostThread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Fields to look in, one bit each. Tested in this order: name, note, tags,
// probe serial, probe type, probe sub types, batch type, measure type,
// calibration method, gauge type.
namespace SearchCriteria {
inline constexpr std::uint16_t FileName = 1 << 0;
inline constexpr std::uint16_t Note = 1 << 1;
inline constexpr std::uint16_t Tags = 1 << 2;
inline constexpr std::uint16_t ProbeSerial = 1 << 3;
inline constexpr std::uint16_t ProbeType = 1 << 4;
inline constexpr std::uint16_t ProbeSubTypes = 1 << 5;
inline constexpr std::uint16_t GaugeType = 1 << 6;
inline constexpr std::uint16_t BatchType = 1 << 7;
inline constexpr std::uint16_t MeasureType = 1 << 8;
inline constexpr std::uint16_t CalibrationMethod = 1 << 9;
} // namespace SearchCriteria

class TThreadBatchSearch : public TVostThread
{
public:
    // Created suspended.
    TThreadBatchSearch(const QString &folder, std::uint16_t criteria, const QString &searchText);
    ~TThreadBatchSearch() override;

    // Both run on the main thread while the search waits. OnFound: read
    // FileItem (hits come a few at a time: OnFound runs once for each, in
    // the order found). OnError (optional; without it a failing search ends
    // silently): read ErrorText.
    std::function<void()> OnFound;
    std::function<void()> OnError;

    const QString Folder;
    const std::uint16_t Criteria;
    const QString SearchText;
    QString ErrorText;
    // The entry being reported.
    std::unique_ptr<TFileItem> FileItem;

    // Files that were examined so far (for progress and benchmarks).
    int FilesExamined() const { return FFilesExamined.load(); }

protected:
    void Execute() override;

private:
    void SearchFolder(const QString &folder);
    // The first criterion that matches the entry, loading the batch file
    // into FileItem when a header criterion needs it.
    bool Matches(const TFileItem &entry);
    bool HeaderMatches();
    bool Contains(const QString &field) const;
    // What a folder's cache tells of its batch files, read when first needed.
    struct TFolderCache
    {
        int HeadersRead = 0;
        bool Read = false;
        TFileList List;
        QHash<QString, const TFileItem *> ByPath;
        // The cached entry of a batch file the disk shows unchanged, or null.
        const TFileItem *Find(const TFileItem &entry, const QString &folder);
    };
    void Report(const TFileItem &entry, TFolderCache &cache);
    // Hands the hits gathered so far to the main thread.
    void DeliverFound();

    QString FUpperText;
    // The text as the bytes a file must hold to match a written field; empty
    // when no such bytes can be told.
    QByteArray FPlainPattern;
    std::atomic<int> FFilesExamined{0};
    // Hits not delivered yet, and when the last were.
    std::vector<std::unique_ptr<TFileItem>> FFound;
    QElapsedTimer FSinceDelivery;
};

#pragma once
// The batches of one file, or of several combined, as the viewer and the
// reports use them.
#include <QString>

#include <cstdint>
#include <memory>

class TBatchItem;
class TBatchList;
class TFileList;

class TBatchFile
{
public:
    TBatchFile();
    ~TBatchFile();
    TBatchFile(const TBatchFile &) = delete;
    TBatchFile &operator=(const TBatchFile &) = delete;

    std::unique_ptr<TBatchList> Batches;
    QString FileName;
    std::int32_t FileDate = -1;
    std::int32_t FileSize = -1; // of a combination: the number of files
    bool Combined = false;
    std::int32_t FileCount = 0;

    void LoadFromFile(const QString &fileName);
    void Save();
    TBatchItem *FirstBatch() const;
    bool CombineFrom(const TFileList &list);
    // The same, taking the list's batches instead of copying them: the list
    // is let go afterwards (a large batch is not held twice while shown).
    bool CombineFrom(TFileList &&list);
    void SelectBatches(const QString &name, const TBatchList &list);
    // Raises "Cannot assign object to File item" for a null source.
    void Assign(const TBatchFile *source);
    bool Differs(const TBatchFile &other) const;

private:
    bool Gather(const TFileList &list, bool take);
};

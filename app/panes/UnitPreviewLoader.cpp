/*
 * Runs a worker that sleeps until a request is pending, reads its files one by one and hands the
 * result to the main thread. Request and Cancel both raise the generation, which makes a batch
 * already being read out of date. The pending files, flag and generation are shared under FLock.
 */
#include "app/panes/UnitPreviewLoader.h"

#include "core/files/UnitFileItem.h"

TPreviewLoader::TPreviewLoader() = default;

TPreviewLoader::~TPreviewLoader()
{
    // The thread has to end while the lock, condition and callback it uses still exist.
    TerminateAndWait();
}

std::uint64_t TPreviewLoader::Request(std::vector<std::pair<QString, std::uint8_t>> files)
{
    std::lock_guard lock(FLock);
    FFiles = std::move(files);
    // A separate flag, so that an empty file list still counts as a request and yields an empty
    // result.
    FPending = true;
    ++FGeneration;
    FWake.notify_all();
    return FGeneration;
}

void TPreviewLoader::Cancel()
{
    std::lock_guard lock(FLock);
    FFiles.clear();
    FPending = false;
    ++FGeneration;
}

std::uint64_t TPreviewLoader::Generation() const
{
    std::lock_guard lock(FLock);
    return FGeneration;
}

bool TPreviewLoader::Superseded(std::uint64_t generation) const
{
    std::lock_guard lock(FLock);
    return generation != FGeneration;
}

void TPreviewLoader::TerminatedSet()
{
    // The lock makes the notify wait until a worker that has just tested its condition is asleep;
    // otherwise the wake could be missed.
    std::lock_guard lock(FLock);
    FWake.notify_all();
}

void TPreviewLoader::Execute()
{
    while (!Terminated()) {
        std::vector<std::pair<QString, std::uint8_t>> files;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FPending || Terminated(); });
            if (Terminated())
                return;
            // Files and generation are taken under one lock so they belong together; reading
            // happens after its release, leaving Request free to run.
            files = std::move(FFiles);
            FFiles.clear();
            FPending = false;
            generation = FGeneration;
        }
        TResult result;
        result.Generation = generation;
        bool superseded = false;
        for (const auto &[path, type] : files) {
            if (Terminated() || Superseded(generation)) {
                superseded = true;
                break;
            }
            auto item = std::make_unique<TFileItem>();
            item->FileName = path;
            item->FileType = type;
            if (!item->Load()) {
                result.Unreadable << path;
                continue;
            }
            if (type == FileTypes::SingleBatch)
                ++result.SingleBatchFiles;
            else
                ++result.MultiBatchFiles;
            result.Files.push_back(std::move(item));
        }
        if (superseded || Terminated())
            continue;
        // The receiver checks the generation again: a newer request may
        // have come while this one waited for the main thread.
        Synchronize([this, &result] {
            if (OnLoaded && !Superseded(result.Generation))
                OnLoaded(result);
        });
    }
}

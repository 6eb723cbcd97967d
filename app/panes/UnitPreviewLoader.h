#pragma once
// Reads the batch files of a large selection for the file pane's preview
// off the GUI thread: selecting thousands of files (Ctrl+A) must not keep
// the window from painting while each file is read. A newer request
// replaces one still running; the pane gets the files of the newest only.
#include "platform/UnitVostThread.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TFileItem;

class TPreviewLoader : public TVostThread
{
public:
    struct TResult
    {
        std::uint64_t Generation = 0;
        std::vector<std::unique_ptr<TFileItem>> Files; // read whole, in request order
        QStringList Unreadable;
        int SingleBatchFiles = 0;
        int MultiBatchFiles = 0;
    };

    TPreviewLoader();
    ~TPreviewLoader() override;

    // Runs on the main thread with the files of the newest request; set
    // before Start, cleared before the receiver goes.
    std::function<void(TResult &)> OnLoaded;

    // Reads these files (paths with their file types); returns the
    // request's generation. Replaces a request not yet delivered.
    std::uint64_t Request(std::vector<std::pair<QString, std::uint8_t>> files);
    // Forgets any request: nothing more is delivered for it.
    void Cancel();
    std::uint64_t Generation() const;

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    bool Superseded(std::uint64_t generation) const;

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::pair<QString, std::uint8_t>> FFiles;
    std::uint64_t FGeneration = 0;
    bool FPending = false;
};

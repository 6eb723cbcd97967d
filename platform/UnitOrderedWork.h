#pragma once
// Work made on a few threads ahead of one consumer that takes the results in
// order: compressing the files of an archive, making the rows of an export.
//
//   TOrderedWork<QByteArray> work(pieces, threads, ahead,
//                                 [&](std::size_t i, int worker, QByteArray &out) { ... });
//   for (std::size_t i = 0; i < pieces; ++i) {
//       write(work.Take(i));   // waits for piece i; throws what making it threw
//       work.Done(i);          // frees it; the workers may go further
//   }
//
// At most `ahead` results wait to be taken, so memory stays bounded whatever
// the count. Each worker has a number (0 .. threads - 1) for state of its own
// that it keeps from piece to piece; with no threads every piece is made by
// Take on the consumer's thread, as worker `threads`. The workers run on the
// program's thread base and stop (after the piece in hand) when the object
// goes or Stop is called.
//
// With `reuse`, a result that was taken is kept and handed to the next make
// instead of a new one, so its memory is not given back and taken anew for
// every piece: the make then starts by emptying it.
#include "platform/UnitVostThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Workers over the process: how many were started, and how many are not yet
// joined (for tests).
namespace OrderedWorkCounts {
inline std::atomic<long> Started{0};
inline std::atomic<int> Alive{0};
} // namespace OrderedWorkCounts

template <typename TResult>
class TOrderedWork
{
public:
    using TMake = std::function<void(std::size_t index, int worker, TResult &result)>;

    TOrderedWork(std::size_t count, int threads, int ahead, TMake make, bool reuse = false)
        : FMake(std::move(make)), FPieces(count), FAhead(std::size_t(std::max(ahead, 1))),
          FThreadCount(std::max(threads, 0)), FReuse(reuse)
    {
        try {
            for (int t = 0; t < FThreadCount; ++t)
                FThreads.push_back(std::make_unique<TWorker>(*this, t));
            for (auto &thread : FThreads)
                thread->Start();
        } catch (...) {
            Stop(); // the threads started so far would wait for work forever
            throw;
        }
    }
    ~TOrderedWork() { Stop(); }
    TOrderedWork(const TOrderedWork &) = delete;
    TOrderedWork &operator=(const TOrderedWork &) = delete;

    // Threads worth starting for `count` pieces on this machine: none for a
    // few, else up to `most`, leaving a core to the consumer.
    static int ThreadsFor(std::size_t count, std::size_t fewest, int most)
    {
        if (count < fewest)
            return 0;
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        return std::clamp(cores - 1, 1, most);
    }

    // Piece i once made (pieces are taken in order).
    TResult &Take(std::size_t i)
    {
        TPiece &piece = FPieces[i];
        if (FThreads.empty()) {
            if (!FSpare.empty()) {
                piece.Result = std::move(FSpare.back());
                FSpare.pop_back();
            }
            try {
                FMake(i, FThreadCount, piece.Result);
            } catch (...) {
                piece.Error = std::current_exception();
            }
            piece.Made = true;
        } else {
            std::unique_lock lock(FLock);
            FReady.wait(lock, [&] { return piece.Made; });
        }
        if (piece.Error)
            std::rethrow_exception(piece.Error);
        return piece.Result;
    }
    // Piece i is used: it is freed and the workers may go one further.
    void Done(std::size_t i)
    {
        std::lock_guard lock(FLock);
        if (FReuse)
            FSpare.push_back(std::move(FPieces[i].Result));
        FPieces[i].Result = TResult();
        FTaken = i + 1;
        FRoom.notify_all();
    }
    // Stops the workers and waits for them.
    void Stop()
    {
        {
            std::lock_guard lock(FLock);
            FStopped = true;
            FRoom.notify_all();
        }
        FThreads.clear(); // each waits for its thread
    }

private:
    struct TPiece
    {
        TResult Result{};
        bool Made = false;
        std::exception_ptr Error;
    };

    class TWorker : public TVostThread
    {
    public:
        TWorker(TOrderedWork &owner, int number) : FOwner(owner), FNumber(number)
        {
            ++OrderedWorkCounts::Started;
            ++OrderedWorkCounts::Alive;
        }
        ~TWorker() override
        {
            TerminateAndWait();
            --OrderedWorkCounts::Alive;
        }

    protected:
        void Execute() override { FOwner.Work(FNumber); }

    private:
        TOrderedWork &FOwner;
        int FNumber;
    };

    void Work(int worker)
    {
        for (;;) {
            std::size_t i = 0;
            TResult result{};
            {
                std::unique_lock lock(FLock);
                FRoom.wait(lock, [&] { return FStopped || FNext >= FPieces.size() || FNext < FTaken + FAhead; });
                if (FStopped || FNext >= FPieces.size())
                    return;
                i = FNext++;
                if (!FSpare.empty()) {
                    result = std::move(FSpare.back());
                    FSpare.pop_back();
                }
            }
            std::exception_ptr error;
            try {
                FMake(i, worker, result);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(FLock);
            FPieces[i].Result = std::move(result);
            FPieces[i].Error = error;
            FPieces[i].Made = true;
            FReady.notify_all();
        }
    }

    TMake FMake;
    std::mutex FLock; // guards the pieces' state and the counters
    std::condition_variable FReady;
    std::condition_variable FRoom;
    std::vector<TPiece> FPieces;
    std::size_t FAhead;
    std::size_t FNext = 0;
    std::size_t FTaken = 0;
    bool FStopped = false;
    int FThreadCount;
    bool FReuse;
    std::vector<TResult> FSpare; // results taken, kept for reuse
    std::vector<std::unique_ptr<TWorker>> FThreads;
};

/*
 * Hands out resource texts from a table indexed by identifier, filled on demand through an
 * exchangeable loader. A request first tries its slot under a shared lock; on a miss it takes the
 * exclusive lock, looks again and loads. For identifiers within the table the loader runs inside
 * that exclusive lock, so it must not call back into the cache.
 */
#include "core/text/UnitPerformance.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace UnitPerformanceImpl {

constexpr std::uint32_t SlotCount = 65536;

struct TResStringCache
{
    std::shared_mutex Lock;
    std::unique_ptr<QString[]> Slots{new QString[SlotCount]};
};

// Made on first use, so that no other unit's start-up code can run before it.
TResStringCache &Cache()
{
    static TResStringCache cache;
    return cache;
}

std::atomic<TResStringLoader> Loader{nullptr};

QString Load(const TResStringRec &res)
{
    const TResStringLoader loader = Loader.load(std::memory_order_acquire);
    return loader ? loader(res) : LoadResString(res);
}

} // namespace UnitPerformanceImpl

// Texts already cached survive the exchange; the new loader is asked for them only after
// ClearResStringCache.
TResStringLoader SetResStringLoader(TResStringLoader loader)
{
    return UnitPerformanceImpl::Loader.exchange(loader, std::memory_order_acq_rel);
}

void ClearResStringCache()
{
    using namespace UnitPerformanceImpl;
    TResStringCache &cache = Cache();
    std::unique_lock write(cache.Lock);
    for (std::uint32_t i = 0; i < SlotCount; ++i)
        cache.Slots[i].clear();
}

QString LoadResStringCached(const TResStringRec &res)
{
    using namespace UnitPerformanceImpl;
    if (res.Identifier >= SlotCount)
        return Load(res);

    TResStringCache &cache = Cache();
    QString &slot = cache.Slots[res.Identifier];
    {
        std::shared_lock read(cache.Lock);
        if (!slot.isEmpty())
            return slot;
    }
    {
        std::unique_lock write(cache.Lock);
        // Another thread may have filled the slot between the two locks.
        if (slot.isEmpty())
            slot = Load(res);
        // The copy is taken under the same lock that filled the slot.
        return slot;
    }
}

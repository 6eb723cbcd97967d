/*
 * Checks how LoadResStringCached keeps resource texts by identifier and when it asks the installed
 * loader again. The tests put their own loader in place with SetResStringLoader, which hands back
 * the previous one for restoring. Those loaders count their calls in LoadCount and append the
 * count to the text, so both the number of loads and the origin of a text are visible. Cached
 * texts outlive a test, so the tests use different identifiers where a cached text would disturb
 * them.
 */
#include "core/text/UnitPerformance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

namespace TestPerformance {

std::atomic<int> LoadCount{0};
std::atomic<int> Generation{0};

// Returns a text that changes with every load, so a cached text is told from
// a reloaded one.
QString CountingLoader(const TResStringRec &res)
{
    // Counted before the check for an empty text, so loads that give nothing are counted too. The
    // empty result gets no "#n" suffix, as it would no longer be empty.
    const int n = ++LoadCount;
    if (QByteArray(res.Text).isEmpty())
        return {};
    return QString::fromUtf8(res.Text) + QLatin1Char('#') + QString::number(n);
}

// Like CountingLoader, but slow enough that a second thread arrives while the
// first one is still loading.
QString SlowLoader(const TResStringRec &res)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return CountingLoader(res);
}

// Installs the counting loader with a count of zero before each test and puts the previous loader
// back afterwards, also when a test has swapped in another one.
class ResStringCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadCount = 0;
        FPrevious = SetResStringLoader(&CountingLoader);
    }
    void TearDown() override { SetResStringLoader(FPrevious); }
    TResStringLoader FPrevious = nullptr;
};

TEST_F(ResStringCacheTest, CachesIdentifiersUpTo65535AndNeverAbove)
{
    struct Case { std::uint32_t Id; bool Cached; };
    const Case cases[] = {{0, true}, {1500, true}, {65535, true}, {65536, false}, {70000, false},
                          {0xFFFFFFFFu, false}};
    for (const Case &c : cases) {
        const TResStringRec rec{c.Id, "STest", "Text"};
        // Restarting the count makes the first load "Text#1" for each identifier. An uncached one
        // then gives "Text#2" on the second call.
        LoadCount = 0;
        const QString first = LoadResStringCached(rec);
        const QString second = LoadResStringCached(rec);
        EXPECT_TRUE(first.startsWith(QLatin1String("Text#"))) << c.Id;
        if (c.Cached) {
            EXPECT_EQ(LoadCount.load(), 1) << c.Id;
            EXPECT_EQ(first, second) << c.Id;
        } else {
            EXPECT_EQ(LoadCount.load(), 2) << c.Id;
            EXPECT_NE(first, second) << c.Id;
        }
    }
}

TEST_F(ResStringCacheTest, EmptyTextIsLoadedAgainOnEveryCall)
{
    const TResStringRec rec{65001, "SEmpty", ""};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(LoadResStringCached(rec).isEmpty());
    EXPECT_EQ(LoadCount.load(), 3);
}

TEST_F(ResStringCacheTest, CachedTextOutlivesAChangeOfLoader)
{
    const TResStringRec rec{65002, "SKept", "Kept"};
    const QString first = LoadResStringCached(rec);
    // The new loader would answer "other language", so getting the first text again proves that it
    // was not asked.
    SetResStringLoader([](const TResStringRec &) { return QStringLiteral("other language"); });
    EXPECT_EQ(LoadResStringCached(rec), first);
}

TEST(ResStringCache, TwoThreadsAskingForTheSameUncachedIdentifierLoadItOnce)
{
    const TResStringLoader previous = SetResStringLoader(&SlowLoader);
    // Several rounds, each on a fresh identifier, so that the threads really
    // meet on an empty slot.
    for (std::uint32_t id = 1910; id < 1930; ++id) {
        LoadCount = 0;
        const TResStringRec rec{id, "SRace", "Race"};
        QString results[2];
        // Holds both threads until the second has arrived, so that their calls overlap within the
        // 5 ms the loader sleeps.
        std::barrier start(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread writes its own element, so the results need no lock; they are read
                // only after both joins.
                results[t] = LoadResStringCached(rec);
            });
        for (auto &th : threads)
            th.join();
        EXPECT_EQ(LoadCount.load(), 1) << id;
        EXPECT_EQ(results[0], results[1]) << id;
        EXPECT_EQ(results[0], QStringLiteral("Race#1")) << id;
    }
    SetResStringLoader(previous);
}

TEST(ResStringCache, DefaultLoaderGivesTheCompiledInText)
{
    // No loader is installed here, so the test relies on the others having restored the default.
    // The "%s" must come back unformatted.
    const TResStringRec rec{1940, "SDefaultLoaderProbe", "Copy of %s"};
    EXPECT_EQ(LoadResStringCached(rec), QStringLiteral("Copy of %s"));
}

} // namespace TestPerformance

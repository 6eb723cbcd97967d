#include "platform/UnitHeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace TestHeapPolicyDetail {

long PageFaults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

// Takes a block, writes a byte on each of its pages and gives it back.
void TouchABlock(std::size_t size, std::size_t page)
{
    auto *block = static_cast<volatile char *>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    for (std::size_t at = 0; at < size; at += page)
        block[at] = char(at);
    std::free(const_cast<char *>(block));
}

} // namespace TestHeapPolicyDetail

// A large block dropped and taken again, as the viewer does with every batch
// it opens, reuses the pages it had instead of faulting in fresh ones.
TEST(HeapPolicy, ALargeBlockTakenAgainReusesItsPages)
{
    using namespace TestHeapPolicyDetail;
    ASSERT_TRUE(KeepHeapForReuse());
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (const std::size_t size : {std::size_t(2) << 20, std::size_t(12) << 20}) {
        SCOPED_TRACE(size);
        TouchABlock(size, page);
        const long before = PageFaults();
        TouchABlock(size, page);
        const long pages = long(size / page);
        // Fresh pages would fault once each; a few faults are the heap's
        // own bookkeeping.
        EXPECT_LT(PageFaults() - before, pages / 16);
    }
}

#include "platform/UnitHeapPolicy.h"

#include <malloc.h>

bool KeepHeapForReuse()
{
    // Fixed bounds also stop glibc from moving them as blocks are freed,
    // so the program behaves the same from its first action on.
    constexpr int MappedFrom = 32 * 1024 * 1024;
    constexpr int TrimmedAbove = 64 * 1024 * 1024;
    const bool mapped = mallopt(M_MMAP_THRESHOLD, MappedFrom) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, TrimmedAbove) == 1;
    return mapped && trimmed;
}

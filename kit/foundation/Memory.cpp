#include "kit/foundation/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// AddressSanitizer watches the allocator's blocks, not mapped pages: built
// with it, large blocks come from the allocator, so that running past the
// end of a whole screen's pixels is caught as it is for any other buffer.
#if defined(__SANITIZE_ADDRESS__)
#define KIT_LARGE_FROM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_LARGE_FROM_ALLOCATOR 1
#endif
#endif

namespace kit {

namespace {

// The huge page of x86-64 and of most 64-bit ARM kernels.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void Memory::returnFreePages() {
    malloc_trim(0);
}

#ifdef KIT_LARGE_FROM_ALLOCATOR

void* Memory::allocateLarge(std::size_t bytes) {
    if (bytes < kHugePage) return std::calloc(bytes > 0 ? bytes : 1, 1);
    // The sanitizer ends the program on a request it cannot meet rather than
    // failing it; one beyond the machine's memory fails here instead, as a
    // mapping would.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 &&
        bytes / static_cast<std::size_t>(pageSize) >= static_cast<std::size_t>(pages))
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
    std::memset(block, 0, bytes);
    return block;
}

void Memory::freeLarge(void* block, std::size_t) {
    std::free(block);
}

#else

namespace {

std::size_t wholeHugePages(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* Memory::allocateLarge(std::size_t bytes) {
    if (bytes < kHugePage) return std::calloc(bytes > 0 ? bytes : 1, 1);
    if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) return nullptr;
    const std::size_t size = wholeHugePages(bytes);
    // A huge page to spare, so that the block can start on a boundary; the
    // spare ends go back at once.
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (at + kHugePage - 1) / kHugePage * kHugePage;
    if (start > at) munmap(mapped, start - at);
    if (const std::size_t tail = at + size + kHugePage - (start + size); tail > 0)
        munmap(reinterpret_cast<void*>(start + size), tail);
    // Only advice: where the kernel has no huge pages to give, small ones serve.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void Memory::freeLarge(void* block, std::size_t bytes) {
    if (!block) return;
    if (bytes < kHugePage)
        std::free(block);
    else
        munmap(block, wholeHugePages(bytes));
}

#endif

}  // namespace kit

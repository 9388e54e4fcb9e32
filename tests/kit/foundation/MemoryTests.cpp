#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "kit/foundation/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_UNDER_ASAN 1
#endif
#endif
#ifdef TESTS_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kit {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

TEST(Memory, LargeBlocksAreZeroedWritableAndThoseOfAHugePageStartOnOne) {
    // Either side of a huge page, and a screen of 1920 x 1080 pixels.
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(4096), kHugePage - 1,
                                    kHugePage, kHugePage + 1, std::size_t(1920) * 1080 * 4}) {
        auto* block = static_cast<std::uint8_t*>(Memory::allocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_TRUE(std::all_of(block, block + bytes, [](std::uint8_t b) { return b == 0; })) << bytes;
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u) << bytes;
        }
        std::fill(block, block + bytes, std::uint8_t(0xa5));
        if (bytes > 0) {
            EXPECT_EQ(block[bytes - 1], 0xa5) << bytes;
        }
        Memory::freeLarge(block, bytes);
    }
    Memory::freeLarge(nullptr, kHugePage);
}

TEST(Memory, AContainerOnTheLargeAllocatorKeepsItsContentsAsItGrowsPastAHugePage) {
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> values;
    for (std::uint32_t i = 0; i < 3 * kHugePage / sizeof(std::uint32_t); ++i) values.push_back(i);
    std::vector<std::uint32_t> expected(values.size());
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), expected.begin()));
    values.shrink_to_fit();
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values.back(), 9u);
    // More than the machine has: a failure the caller sees, not a crash.
    EXPECT_THROW(values.reserve(values.max_size()), std::bad_alloc);
}

#ifdef TESTS_UNDER_ASAN
TEST(Memory, UnderAddressSanitizerTheByteAfterALargeBlockIsWatched) {
    // A screen's pixels, and a block that ends exactly on a huge page, where
    // a mapping would have no spare bytes after it.
    for (const std::size_t bytes : {std::size_t(1920) * 1080 * 4, 2 * kHugePage}) {
        auto* block = static_cast<std::uint8_t*>(Memory::allocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_FALSE(__asan_address_is_poisoned(block + bytes - 1)) << bytes;
        EXPECT_TRUE(__asan_address_is_poisoned(block + bytes)) << bytes;
        Memory::freeLarge(block, bytes);
    }
}
#endif

}  // namespace
}  // namespace kit

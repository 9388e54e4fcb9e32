// The memory the allocator keeps after frees, handed back to the system; and
// memory for large buffers, kept apart from the allocator's heap.
#pragma once

#include <cstddef>
#include <new>

namespace kit {

class Memory {
public:
    // Returns to the system the free pages that every thread's allocator
    // arena holds on to for later, so that resident memory falls to what is
    // in use. Walks the free lists: for after large frees, not every frame.
    static void returnFreePages();

    // Zeroed memory for a large buffer that lives long (the pixels of a
    // whole screen, a store of masks), or null. A block of a huge page or
    // more is mapped on its own, on huge-page boundaries, and asks for huge
    // pages: the kernel then sets it up, and above all tears it down when
    // the program ends, in a few steps rather than page by page. Built with
    // AddressSanitizer, every block comes from the allocator (aligned alike),
    // where the sanitizer sees it. Freed with freeLarge and the same size.
    static void* allocateLarge(std::size_t bytes);
    static void freeLarge(void* block, std::size_t bytes);
};

// For containers that hold a large buffer: storage from Memory::allocateLarge.
template <class T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = Memory::allocateLarge(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept { Memory::freeLarge(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kit

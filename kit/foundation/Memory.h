// The memory the allocator keeps after frees, handed back to the system.
#pragma once

namespace kit {

class Memory {
public:
    // Returns to the system the free pages that every thread's allocator
    // arena holds on to for later, so that resident memory falls to what is
    // in use. Walks the free lists: for after large frees, not every frame.
    static void returnFreePages();
};

}  // namespace kit

#include "kit/foundation/Memory.h"

#include <malloc.h>

namespace kit {

void Memory::returnFreePages() {
    malloc_trim(0);
}

}  // namespace kit

/*
 * Prints the message by its length, as a string_view need not end in a null, then aborts.
 */
#include "kit/foundation/ProgrammingError.h"

#include <cstdio>
#include <cstdlib>

namespace kit {

void programmingError(std::string_view message) {
    std::fprintf(stderr, "tindrel: programming error: %.*s\n", int(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace kit

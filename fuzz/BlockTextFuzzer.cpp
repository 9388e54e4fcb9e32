// The Tarrowby block's stored text: what parses is a block of the day whose
// own text (a "+" and leading zeros dropped) parses to the same block.
#include "faces/TarrowbyBlock.h"
#include "fuzz/FuzzInput.h"

using namespace tindrel;
using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = text(data, size);
    const std::optional<TarrowbyBlock> block = TarrowbyBlock::parse(input);
    if (!block) return 0;
    FUZZ_CHECK(block->startMin >= 0 && block->startMin < 1440);
    FUZZ_CHECK(block->endMin >= 0 && block->endMin < 1440);
    FUZZ_CHECK(block->duration() >= 1 && block->duration() <= 1440);
    FUZZ_CHECK(block->stored().size() <= input.size());
    FUZZ_CHECK(TarrowbyBlock::parse(block->stored()) == block);
    return 0;
}

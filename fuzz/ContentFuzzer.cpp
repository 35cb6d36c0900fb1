// libFuzzer entry: every input goes through the content loader; only content errors may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/ContentHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fuzz::ContentHarness harness;
    harness.Run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

#pragma once
// The shipped content (SLICEFALL_CONTENT) in a headless runtime, set up the way the headless program
// does it (see app/HeadlessContent.h). A fixture adds what drives the fingers (a bot, its own
// presses), then calls AddModules; the program's test targets define SLICEFALL_CONTENT.
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessContent.h"

namespace TestSupport {

struct ShippedContent : Slicefall::HeadlessContent {
    explicit ShippedContent(const std::vector<std::pair<std::string, int>>& stored = {})
        : HeadlessContent(SLICEFALL_CONTENT, stored) {}
};

}  // namespace TestSupport

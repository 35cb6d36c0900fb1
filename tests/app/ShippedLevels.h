#pragma once
// Where things are in the shipped levels, read from the content files, so tests follow the levels as
// they are changed: the position of a global level index, the level of each tutorial.
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ShippedLevels {

inline nlohmann::json Read(const std::string& asset) {
    std::ifstream in(std::string(SLICEFALL_CONTENT) + "/assets/" + asset + ".json");
    if (!in) throw std::runtime_error("cannot read the shipped " + asset);
    return nlohmann::json::parse(in);
}

/// Stored progress that puts the player on the level with global index `index` (zero-based), with the
/// level counter at it too.
inline std::vector<std::pair<std::string, int>> At(int index) {
    int first = 0, chapter = 0;
    const nlohmann::json levels = Read("levels/GameLevels");  // held: the loop walks into it
    for (const auto& c : levels.at("levels")) {
        const int count = static_cast<int>(c.at("levels").size());
        if (index < first + count) return {{"chapter", chapter}, {"level", index - first}, {"virtualLevel", index}};
        first += count;
        ++chapter;
    }
    throw std::runtime_error("no shipped level " + std::to_string(index));
}

/// The number of shipped levels.
inline int Count() {
    int count = 0;
    const nlohmann::json levels = Read("levels/GameLevels");
    for (const auto& c : levels.at("levels")) count += static_cast<int>(c.at("levels").size());
    return count;
}

/// Each tutorial's name and global level index.
inline std::vector<std::pair<std::string, int>> Tutorials() {
    std::vector<std::pair<std::string, int>> out;
    const nlohmann::json tutorials = Read("levels/Tutorials");
    for (const auto& t : tutorials.at("tutorialData"))
        out.emplace_back(t.at("tutorialName").get<std::string>(), t.at("level").get<int>());
    return out;
}

/// The global level index of the tutorial `name`.
inline int TutorialLevel(const std::string& name) {
    for (const auto& [n, level] : Tutorials())
        if (n == name) return level;
    throw std::runtime_error("no shipped tutorial " + name);
}

}  // namespace ShippedLevels

/*
 * Builds a line from a level, a message and an optional object's name, then passes it to standard
 * error and to the registered sinks in the order they were added. The switches, sinks and id
 * counter live in one process-wide state. LogCapture is itself a sink, registered while it lives.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {
namespace {

struct LogState {
    bool enabled = true;
    bool console = true;
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::uint64_t, Log::Sink>> sinks;
};

LogState& State() {
    static LogState s;
    return s;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace

void Log::Info(std::string_view message, const Object* context) { Write(LogLevel::Info, message, context); }
void Log::Warning(std::string_view message, const Object* context) {
    Write(LogLevel::Warning, message, context);
}
void Log::Error(std::string_view message, const Object* context) { Write(LogLevel::Error, message, context); }

void Log::Write(LogLevel level, std::string_view message, const Object* context) {
    LogState& s = State();
    // Returns before the context is read or a string is built.
    if (!s.enabled) return;
    LogLine line{level, std::string(message), context ? context->Name() : std::string()};
    if (s.console) {
        if (line.context.empty())
            std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.message.c_str());
        else
            std::fprintf(stderr, "[%s] %s (%s)\n", LevelName(level), line.message.c_str(), line.context.c_str());
    }
    // Index walk: a sink may add or remove sinks.
    for (std::size_t i = 0; i < s.sinks.size(); ++i) {
        // Called through a copy, since a sink that adds or removes sinks may move or destroy the
        // stored function while it is running.
        Sink sink = s.sinks[i].second;
        sink(line);
    }
}

bool Log::Enabled() { return State().enabled; }
void Log::SetEnabled(bool enabled) { State().enabled = enabled; }

std::uint64_t Log::AddSink(Sink sink) {
    LogState& s = State();
    // Ids start at 1 and only grow, so a removed sink's id never matches a later one.
    s.sinks.emplace_back(s.nextId, std::move(sink));
    return s.nextId++;
}

void Log::RemoveSink(std::uint64_t id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetConsoleSinkEnabled(bool enabled) { State().console = enabled; }

// The sink keeps this object's address, so the destructor must remove it before lines_ goes.
LogCapture::LogCapture() : id_(Log::AddSink([this](const LogLine& l) { lines_.push_back(l); })) {}
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

// Searches message texts only, not context names.
bool LogCapture::Contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace Engine

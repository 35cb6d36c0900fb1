#pragma once
// Log: information, warning and error lines with an optional context object, an enabled switch
// that discards everything while off, and pluggable sinks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string message;
    std::string context;  // name of the context object, empty when none
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    static void Info(std::string_view message, const Object* context = nullptr);
    static void Warning(std::string_view message, const Object* context = nullptr);
    static void Error(std::string_view message, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

    /// While off, every line is discarded before it reaches any sink.
    static bool Enabled();
    static void SetEnabled(bool enabled);

    /// Adds a sink; returns an id for removal.
    static std::uint64_t AddSink(Sink sink);
    static void RemoveSink(std::uint64_t id);
    /// The standard-error sink, on by default.
    static void SetConsoleSinkEnabled(bool enabled);
};

/// Collects log lines while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;

private:
    std::uint64_t id_;
    std::vector<LogLine> lines_;
};

}  // namespace Engine

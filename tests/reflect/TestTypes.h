/*
 * Supplies the objects that registry tests read into, call and resolve. Settings covers the field
 * kinds and publishes them with its operations through a static Register, while LoudSettings
 * builds on it and must be registered after it. The operations leave their traces in plain
 * members, and Append also in a journal shared by the whole process, so a test can see what a call
 * did. TableContext stands in for file loading by turning reference names into object pointers,
 * and Percent shows a type that brings its own JSON reader.
 */
#pragma once
// Small registered types shared by the reflection tests.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Entity.h"
#include "engine/core/Ref.h"
#include "engine/reflect/TypeRegistry.h"

namespace ReflectTests {
// Declared early so that the reader specialisation can name it before the type is complete.
struct Percent;
}

// The specialisation has to be declared before Settings::Register uses a Percent field, or the
// general template would be instantiated first.
template <>
struct Engine::ValueReader<ReflectTests::Percent> {
    static void Read(const nlohmann::json& value, ReflectTests::Percent& out, Engine::ReadContext& context);
};

namespace ReflectTests {

using Journal = std::vector<std::string>;
// The static inside an inline function is one object for the whole program. Entries stay from test
// to test until a caller clears them through the returned reference.
inline Journal& Log() {
    static Journal journal;
    return journal;
}

// The values are neither zero-based nor consecutive, so reading 1 as Slow proves that numbers mean
// enum values and not positions.
enum class Mode { Slow = 1, Fast = 5 };

/// A value with its own JSON form ("50%"), read through a ValueReader specialisation.
struct Percent {
    float fraction = 0;
};

// Keys left out of the JSON keep these defaults in a new element.
struct Range {
    float min = 0;
    float max = 1;
    std::vector<int> steps;
};

class Settings : public Engine::DataAsset {
public:
    bool flag = false;
    std::int8_t tiny = 0;
    std::uint16_t port = 0;
    std::int64_t big = 0;
    std::uint64_t huge = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    char16_t letter = u'a';
    Engine::Vector2 v2{0, 0};
    Engine::Vector3 v3{0, 0, 0};
    Engine::Vector4 v4{0, 0, 0, 0};
    // The constructor takes w first, so this is the identity; the JSON array form puts w last.
    Engine::Quaternion rotation{1, 0, 0, 0};
    Engine::Color tint;
    Engine::Rect area;
    Mode mode = Mode::Slow;
    std::vector<std::string> names;
    std::vector<Range> ranges;
    Range range;
    Engine::Ref<Settings> other{this, "other"};
    Engine::Handle<Engine::Entity> holder;
    std::optional<std::string> nickname;
    // Starts with a value so that reading null has something to clear.
    std::optional<int> limit = 3;
    Percent share;

    // These three record what operations did. They are not registered as fields, so JSON cannot
    // set them.
    int added = 0;
    std::string lastText;
    Engine::Object* lastObject = nullptr;

    void Add(int value) { added += value; }
    // The product is cut toward zero: 3 * 2.5 adds 7.
    void AddScaled(int value, float scale) { added += static_cast<int>(value * scale); }
    void Reset() { added = 0; }
    // The journal entry is prefixed with the object's name, so "hey" on an object named S is
    // logged as "S:hey".
    void Append(const std::string& text) {
        lastText = text;
        Log().push_back(Name() + ":" + text);
    }
    void Point(Engine::Object* object) { lastObject = object; }
    void Rename(Engine::Entity& entity, const std::string& name) { entity.SetName(name); }
    // Returns a value so that operations with a result are covered too.
    bool Toggle() {
        flag = !flag;
        return flag;
    }

    // The strings are the names that JSON and error messages use. Registration order shows in
    // AllFields, where a test expects "flag" first.
    static void Register(Engine::TypeRegistry& r) {
        r.Enum<Mode>("Tests.Mode").Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
        r.Record<Range>("Tests.Range").Field("min", &Range::min).Field("max", &Range::max).Field("steps", &Range::steps);
        r.Asset<Settings>("Tests.Settings")
            .Field("flag", &Settings::flag)
            .Field("tiny", &Settings::tiny)
            .Field("port", &Settings::port)
            .Field("big", &Settings::big)
            .Field("huge", &Settings::huge)
            .Field("ratio", &Settings::ratio)
            .Field("precise", &Settings::precise)
            .Field("label", &Settings::label)
            .Field("letter", &Settings::letter)
            .Field("v2", &Settings::v2)
            .Field("v3", &Settings::v3)
            .Field("v4", &Settings::v4)
            .Field("rotation", &Settings::rotation)
            .Field("tint", &Settings::tint)
            .Field("area", &Settings::area)
            .Field("mode", &Settings::mode)
            .Field("names", &Settings::names)
            .Field("ranges", &Settings::ranges)
            .Field("range", &Settings::range)
            .Field("other", &Settings::other)
            .Field("holder", &Settings::holder)
            .Field("nickname", &Settings::nickname)
            .Field("limit", &Settings::limit)
            .Field("share", &Settings::share)
            .Operation("Add", &Settings::Add)
            .Operation("AddScaled", &Settings::AddScaled)
            .Operation("Reset", &Settings::Reset)
            .Operation("Append", &Settings::Append)
            .Operation("Point", &Settings::Point)
            .Operation("Rename", &Settings::Rename)
            .Operation("Toggle", &Settings::Toggle);
    }
};

/// A derived asset: inherits every field and operation of Settings.
class LoudSettings : public Settings {
public:
    int volume = 0;
    void Shout(const std::string& text) { Append(text + "!"); }

    // The short name matches that of Tests.Settings on purpose of the lookup test: "Settings"
    // alone becomes ambiguous.
    static void Register(Engine::TypeRegistry& r) {
        r.Asset<LoudSettings>("Other.Settings")
            .Base<Settings>()
            .Field("volume", &LoudSettings::volume)
            .Operation("Shout", &LoudSettings::Shout);
    }
};

/// Resolves {"ref": name} from a table; the content module does this for real files.
class TableContext : public Engine::ReadContext {
public:
    TableContext(const Engine::TypeRegistry& registry, std::map<std::string, Engine::Object*> objects)
        : ReadContext(registry, "test.json"), objects_(std::move(objects)) {}

    // Null is a valid reference to nothing. The steps after each Fail rely on it not returning,
    // since the last line would otherwise dereference the end of the map.
    Engine::Object* ResolveReference(const nlohmann::json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_object() || !value.contains("ref")) Fail("expected a reference");
        const auto it = objects_.find(value.at("ref").get<std::string>());
        if (it == objects_.end()) Fail("no such object");
        return it->second;
    }

private:
    // The pointers are not owned; the objects must outlive their use through this context.
    std::map<std::string, Engine::Object*> objects_;
};

}  // namespace ReflectTests

// Defined down here because it writes to a member, which needs the complete Percent.
inline void Engine::ValueReader<ReflectTests::Percent>::Read(const nlohmann::json& value, ReflectTests::Percent& out,
                                                             Engine::ReadContext& context) {
    // The tests run left to right: the type before the text is fetched, and emptiness before
    // back(), which is undefined on an empty string.
    if (!value.is_string() || value.get<std::string>().empty() || value.get<std::string>().back() != '%')
        context.Fail("expected a percentage such as \"50%\"");
    const std::string text = value.get<std::string>();
    // "25%" loses its last character, becomes 25 and is stored as 0.25.
    out.fraction = std::stof(text.substr(0, text.size() - 1)) / 100.0f;
}

/*
 * Runs arbitrary text through the content loader as a small content folder on disk and counts the
 * content errors it reports. Run splits the input into parts, writes four JSON files for each
 * layout into a per-process directory, and hands that directory to LoadAll. LoadAll registers the
 * test types, builds the scene, loads both assets, uses them, and then sets the fields of asset A
 * once more.
 */
#include "fuzz/ContentHarness.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/content/EntityTemplate.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/reflect/CallbackList.h"
#include "engine/reflect/TypeRegistry.h"

#include <nlohmann/json.hpp>

namespace Fuzz {
namespace {

// Types with one field of every kind content can set, so every reader is reachable.
enum class Mode { Off, Slow, Fast = 7 };

// A record nested in Kinds both singly and in a list. Its own enum and list make the readers
// recurse: a list inside a record inside a list.
struct Span {
    float from = 0;
    float to = 1;
    Mode mode = Mode::Off;
    std::vector<int> steps;
};

// The plain fields both the asset and the component carry.
struct Kinds {
    // The integers cover 8 to 64 bits, signed and unsigned, so one number in the content can fit
    // one field and be out of range for another: 200 fits byte but not tiny.
    bool flag = false;
    std::int8_t tiny = 0;
    std::uint8_t byte = 0;
    std::int16_t shortInt = 0;
    std::uint16_t shortUnsigned = 0;
    std::int32_t count = 0;
    std::uint32_t unsignedCount = 0;
    std::int64_t big = 0;
    std::uint64_t bigUnsigned = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    char16_t glyph = u'a';
    Engine::Vector2 v2{};
    Engine::Vector3 v3{};
    Engine::Vector4 v4{};
    Engine::Quaternion turn{1, 0, 0, 0};
    Engine::Color tint{};
    Engine::Rect area{};
    Mode mode = Mode::Off;
    std::vector<float> samples;
    std::vector<std::string> names;
    std::vector<Span> spans;
    Span span;

    // Templated on the registered type so that the builders of Data and Part can share it. A field
    // added to Kinds must also be listed here to be registered.
    template <class T>
    static void Fields(Engine::ClassBuilder<T>& b) {
        b.Field("flag", &T::flag).Field("tiny", &T::tiny).Field("byte", &T::byte)
            .Field("shortInt", &T::shortInt).Field("shortUnsigned", &T::shortUnsigned).Field("count", &T::count)
            .Field("unsignedCount", &T::unsignedCount).Field("big", &T::big).Field("bigUnsigned", &T::bigUnsigned)
            .Field("ratio", &T::ratio).Field("precise", &T::precise).Field("label", &T::label)
            .Field("glyph", &T::glyph).Field("v2", &T::v2).Field("v3", &T::v3).Field("v4", &T::v4)
            .Field("turn", &T::turn).Field("tint", &T::tint).Field("area", &T::area).Field("mode", &T::mode)
            .Field("samples", &T::samples).Field("names", &T::names).Field("spans", &T::spans)
            .Field("span", &T::span);
    }
};

// Adds the kinds that point at other objects: asset and template references, a list of handles,
// and callback lists with zero, one and two arguments. As next refers to the same type, the
// content can try to link A and B to each other or to themselves.
class Data : public Engine::DataAsset, public Kinds {
public:
    Engine::Ref<Data> next{this, "next"};
    Engine::Ref<Engine::EntityTemplate> shape{this, "shape"};
    std::vector<Engine::Handle<Data>> others;
    Engine::CallbackList<> onEmpty;
    Engine::CallbackList<int> onValue;
    Engine::CallbackList<int, std::string> onPair;

    void Add(int amount) { count += amount; }
    void Name(const std::string& text) { label = text; }
    void Both(int amount, const std::string& text) { count += amount, label = text; }
    // A null argument is ignored, so no empty handle is added here.
    void Link(Data* other) { if (other) others.emplace_back(other); }
};

// The component counterpart of Data. Its references also reach other components and entities,
// which brings in links between scene objects.
class Part : public Engine::Behaviour, public Kinds {
public:
    Engine::Ref<Data> data{this, "data"};
    Engine::Ref<Part> peer{this, "peer"};
    Engine::Ref<Engine::Entity> buddy{this, "buddy"};
    Engine::Ref<Engine::EntityTemplate> shape{this, "shape"};
    std::vector<Engine::Handle<Part>> peers;
    Engine::CallbackList<> onEmpty;
    Engine::CallbackList<int> onValue;
    Engine::CallbackList<int, std::string> onPair;

    void Add(int amount) { count += amount; }
    void Name(const std::string& text) { label = text; }
    void Ping() { ++count; }
};

void Register(Engine::TypeRegistry& r) {
    r.Enum<Mode>("Fuzz.Mode").Value("Off", Mode::Off).Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
    r.Record<Span>("Fuzz.Span")
        .Field("from", &Span::from).Field("to", &Span::to).Field("mode", &Span::mode).Field("steps", &Span::steps);
    // The builder is kept in a variable because the shared fields and the type's own are added in
    // two steps.
    auto data = r.Asset<Data>("Fuzz.Data");
    Kinds::Fields(data);
    data.Field("next", &Data::next).Field("shape", &Data::shape).Field("others", &Data::others)
        .Field("onEmpty", &Data::onEmpty).Field("onValue", &Data::onValue).Field("onPair", &Data::onPair)
        .Operation("Add", &Data::Add).Operation("Name", &Data::Name).Operation("Both", &Data::Both)
        .Operation("Link", &Data::Link);
    auto part = r.Component<Part>("Fuzz.Part");
    Kinds::Fields(part);
    part.Field("data", &Part::data).Field("peer", &Part::peer).Field("buddy", &Part::buddy)
       .Field("shape", &Part::shape).Field("peers", &Part::peers)
        .Field("onEmpty", &Part::onEmpty).Field("onValue", &Part::onValue).Field("onPair", &Part::onPair)
        .Operation("Add", &Part::Add).Operation("Name", &Part::Name).Operation("Ping", &Part::Ping);
}

// Cuts at the first three separators, so the result has one to four parts, and a fourth part keeps
// any further separators as text. Empty input gives one empty part. The parts are views into the
// input, which must outlive them.
std::vector<std::string_view> Split(std::string_view input) {
    constexpr std::string_view separator = "\n====\n";
    std::vector<std::string_view> parts;
    while (parts.size() < 3) {
        const auto at = input.find(separator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    parts.push_back(input);
    return parts;
}

// Creates the parent directories each time, since Run deletes the content directory before every
// layout. Binary mode keeps the input's bytes unchanged.
void Write(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Fixed texts for the files that an input does not supply.
constexpr std::string_view kBuild = R"({"scenes": ["Main"]})";
constexpr std::string_view kScene = R"({"entities": [{"name": "E", "components": [{"type": "Part"}]}]})";
constexpr std::string_view kAsset = R"({"type": "Data"})";

// Builds the scene, loads both assets, and copies any template among them; each step on its own so
// an error in one does not hide the others.
int LoadAll(const std::filesystem::path& root, std::initializer_list<std::string_view> fieldSources,
            std::vector<std::string>& messages) {
    int errors = 0;
    // Catches ContentError alone, the expected answer to bad content. Any other exception leaves
    // LoadAll and Run, and under libFuzzer that ends as a crash.
    auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const Engine::ContentError& e) {
            ++errors;
            messages.emplace_back(e.what());
        }
    };
    // Registry, loader and scene are local, so no loaded object carries over to the next layout.
    // They are destroyed in reverse order: the scene first, the registry last.
    Engine::TypeRegistry registry;
    Register(registry);
    std::optional<Engine::ContentLoader> content;
    // The optional lets construction itself run as a step. If it fails there is no loader for the
    // later steps, hence the early return.
    attempt([&] { content.emplace(registry, root); });
    if (!content) return errors;
    Engine::Scene scene("Main", 0);
    attempt([&] { content->BuildScene(scene, "Main"); });
    for (const char* path : {"fuzz/A", "fuzz/B"}) {
        attempt([&] {
            Engine::DataAsset& asset = content->Assets().Load(path);
            // The content decides which type an asset has, so the dynamic type picks the
            // follow-up: a template is instantiated into the scene, while a Data has its callback
            // lists fired to run whatever the content bound to them.
            if (auto* shape = dynamic_cast<Engine::EntityTemplate*>(&asset)) {
                shape->Instantiate(scene);
            } else if (auto* data = dynamic_cast<Data*>(&asset)) {
                data->onEmpty.Invoke();
                data->onValue.Invoke(3);
                data->onPair.Invoke(4, "four");
            }
        });
    }
    // The asset's own values set again on it live, the way tools and code set one field.
    if (Engine::DataAsset* live = content->Assets().Find("fuzz/A")) {
        for (const auto& text : fieldSources) {
            // With exceptions turned off, malformed text parses to a discarded value. That is not
            // an object, so the next check skips it along with arrays and plain values.
            const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
            if (!parsed.is_object()) continue;
            for (const auto& item : parsed.items()) {
                const std::string& key = item.key();
                const nlohmann::json& value = item.value();
                // "type" names the asset's class and is not one of its registered fields. Each key
                // is its own step, so a refused value does not stop the keys after it.
                if (key != "type") attempt([&] { content->Assets().SetField(*live, key, value); });
            }
        }
    }
    return errors;
}

}  // namespace

// Prefers /dev/shm, which Linux keeps in memory, as every run rewrites its files. The process id
// keeps parallel fuzzers apart, but two harnesses alive in one process would share the directory,
// and the second would wipe the first's files.
ContentHarness::ContentHarness() {
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    root_ = base / ("slicefall-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
}

ContentHarness::~ContentHarness() {
    // The error_code overload reports failure without throwing for it; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

int ContentHarness::Run(std::string_view input) {
    const std::vector<std::string_view> parts = Split(input);
    std::vector<std::array<std::string_view, 4>> layouts;  // scene, asset A, asset B, build list
    // A single part does not say which file it is, so it is tried in every role: as the scene, as
    // both assets, and as the build list. That makes three loads for one input.
    if (parts.size() == 1) {
        layouts.push_back({parts[0], kAsset, kAsset, kBuild});
        layouts.push_back({kScene, parts[0], parts[0], kBuild});
        layouts.push_back({kScene, kAsset, kAsset, parts[0]});
    } else {
        std::array<std::string_view, 4> layout{kScene, kAsset, kAsset, kBuild};
        // Parts replace the defaults from the front: two parts set the scene and asset A, leaving
        // asset B and the build list as they were. Split returns at most four, so the index stays
        // in range.
        for (std::size_t i = 0; i < parts.size(); ++i) layout[i] = parts[i];
        layouts.push_back(layout);
    }
    errors_.clear();
    int errors = 0;
    for (const auto& [scene, a, b, build] : layouts) {
        // Starts each layout from an empty directory, so that it holds just the four files written
        // below.
        std::filesystem::remove_all(root_ / "content");
        Write(root_ / "content/scenes/Main.json", scene);
        Write(root_ / "content/assets/fuzz/A.json", a);
        Write(root_ / "content/assets/fuzz/B.json", b);
        Write(root_ / "content/build.json", build);
        // Asset A's text goes in a second time as the source of the live field changes. Messages
        // from all layouts of this call gather in errors_.
        errors += LoadAll(root_ / "content", {a}, errors_);
    }
    return errors;
}

}  // namespace Fuzz

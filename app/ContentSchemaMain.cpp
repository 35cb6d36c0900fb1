// slicefall-schema: prints the JSON Schema of the content files for every type the program registers,
// so content can be checked against what the loader accepts without running the game.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/ContentRun.h"
#include "engine/content/ContentSchema.h"
#include "engine/content/EntityTemplate.h"
#include "engine/reflect/TypeRegistry.h"

int main() {
    Engine::TypeRegistry registry;
    Slicefall::RegisterProgramTypes(registry);
    // The loader registers templates itself when it is made; the schema needs them without a loader.
    Engine::EntityTemplate::Register(registry);
    std::puts(Engine::ContentSchema(registry).dump(1).c_str());
    return 0;
}

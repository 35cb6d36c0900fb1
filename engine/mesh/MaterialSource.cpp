#include "engine/mesh/MaterialSource.h"

namespace Engine {

void ValueReader<std::shared_ptr<Material>>::Read(const nlohmann::json& value, std::shared_ptr<Material>& out,
                                                  ReadContext& context) {
    Object* found = context.ResolveReference(value);
    if (!found) {
        out.reset();
        return;
    }
    const auto* source = detail::CastReference<MaterialSource>(found, context);
    // A material asset refers to nothing, so it is always activated by the time it is referenced.
    out = source->Get();
}

}  // namespace Engine

#pragma once
// EntityLifetime: a hidden component that disposes what is bound to its entity when the entity is
// destroyed. Deactivation does not touch it. Found or added by AddTo; rarely needed directly.
#include "engine/core/Component.h"
#include "engine/rx/Disposable.h"

namespace Engine::Rx {

class EntityLifetime final : public Component {
public:
    ~EntityLifetime() override;
    /// The entity's lifetime component, added on first use.
    static EntityLifetime& Of(Entity& entity);
    /// Disposes `disposable` when the entity is destroyed; at once if that already happened.
    void Bind(Disposable disposable);

protected:
    void OnDestroyed() override;

private:
    CompositeDisposable bound_;
};

}  // namespace Engine::Rx

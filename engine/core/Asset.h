#pragma once
// DataAsset: an editor-authored object shared by reference. Loaded when first referenced, kept for
// the rest of the run; its activation moment runs once, when it is loaded.
#include "engine/core/Object.h"

namespace Engine {

class DataAsset : public Object {
public:
    /// The asset's path inside the content root, without extension ("events/GameWon").
    const std::string& AssetPath() const { return path_; }
    void SetAssetPath(std::string path) { path_ = std::move(path); }

    /// Called by the loader once every field has been set.
    void Activate() {
        if (activated_) return;
        activated_ = true;
        OnActivated();
    }
    bool IsActivated() const { return activated_; }

protected:
    /// The asset's activation moment.
    virtual void OnActivated() {}

private:
    std::string path_;
    bool activated_ = false;
};

}  // namespace Engine

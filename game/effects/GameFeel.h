#pragma once
// GameFeel: the screen's answers to what happens in play (shakes, hit-pauses, slow motions), wired in
// content to the game's events, and a tally of the effects shown. In the window a shake stands in for
// vibration, so shakes follow the vibration switch.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "game/services/HapticController.h"

namespace Engine {
class AudioClip;
class TypeRegistry;
}

/// Plays `clip` through the scene's sound player (which follows the sound switch); nothing when
/// either is missing.
void PlayFeelSound(Engine::AudioClip* clip);

class GameFeel : public Engine::Behaviour {
public:
    /// What was shown since the run started; a level's share is the difference across it.
    struct Tally {
        int cuts = 0;           ///< sliceable food cut by the blade
        int piecesKnocked = 0;  ///< loose pieces knocked off
        int chopSlices = 0;     ///< slices chopped off the finish food
    };

    /// The active one among the loaded scenes, or null: effects are optional.
    static GameFeel* Find();

    /// Shakes the view by `amplitude` world units fading over `seconds`, when vibration is on.
    void Shake(float amplitude, float seconds);
    /// Runs game time at `scale` for `seconds` of real time, then gives the time scale back.
    void SlowMotion(float scale, float seconds);
    /// Stops game time for `seconds` of real time (the beat after a hit).
    void HitPause(float seconds);
    /// Gives the time scale back now (a level that starts must never inherit a slow motion).
    void RestoreTime();

    Tally& GetTally() { return tally_; }
    const Tally& GetTally() const { return tally_; }

    /// Registers the class with the type registry.
    static void Register(Engine::TypeRegistry& registry);

    /// Editor-set: the vibration switch the shakes follow.
    Engine::Ref<GameAssets::Scripts::HapticController> hapticController{this, "hapticController"};

protected:
    /// Makes the runtime's warp ready, so the first hit-pause adds nothing in play.
    void OnActivated() override;
    /// A warp never outlives the object that started it.
    void OnDeactivated() override;

private:
    Tally tally_;
};

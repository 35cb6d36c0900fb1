#pragma once
// LogController: once per run, right after the first scene has loaded, writes "Setting up logs" and
// switches the engine's log off for the rest of the run.
namespace TarnGame {

class LogController {
public:
    /// Registers the set-up with the engine's after-first-scene-load hook: of the current runtime, or,
    /// called outside any runtime, of every runtime made later. Call it once for either.
    static void Install();

private:
    static void SetupLogging();
};

}  // namespace TarnGame

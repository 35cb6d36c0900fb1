#pragma once
// The SDL_mixer functions the device backend calls. On the desktop they are taken from the shared
// library when a device is first opened, so a run without one (headless, screenshots, tests) never
// maps it and the dozen decoder, synthesiser and compression libraries it brings, which cost every
// start several milliseconds of loading and relocation. The browser build links the mixer in.
#include <SDL_mixer.h>

namespace Engine::detail {

struct MixerLibrary {
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_GetChunk) GetChunk = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
};

/// The library, opened on first use (safe from any thread); throws EngineError naming it when it
/// cannot be opened or lacks a function (the next call tries again).
const MixerLibrary& Mixer();

}  // namespace Engine::detail

/*
 * Fills one table of mixer function pointers and hands the same table to every caller. The browser
 * build takes the addresses of linked functions, while other builds look each one up by name in a
 * shared library.
 */
#include "engine/audio/MixerLibrary.h"

#ifndef __EMSCRIPTEN__
#include "engine/core/SharedLibrary.h"
#endif

namespace Engine::detail {
namespace {

#ifdef __EMSCRIPTEN__
// The initialiser is positional, so its order must match the members of MixerLibrary.
// Mix_HaltChannel and Mix_Playing both take and return an int, so swapping them would still
// compile.
MixerLibrary Open() {
    return {&Mix_OpenAudio, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_LoadWAV_RW, &Mix_FreeChunk,
            &Mix_PlayChannel, &Mix_HaltChannel, &Mix_Playing, &Mix_GetChunk, &Mix_Volume};
}
#else
MixerLibrary Open() {
    constexpr const char* kFile = "libSDL2_mixer-2.0.so.0";
    const SharedLibrary library("audio", kFile, {kFile});
    MixerLibrary m;
    library.Take("Mix_OpenAudio", m.OpenAudio);
    library.Take("Mix_CloseAudio", m.CloseAudio);
    library.Take("Mix_AllocateChannels", m.AllocateChannels);
    library.Take("Mix_LoadWAV_RW", m.LoadWAV_RW);
    library.Take("Mix_FreeChunk", m.FreeChunk);
    library.Take("Mix_PlayChannel", m.PlayChannel);
    library.Take("Mix_HaltChannel", m.HaltChannel);
    library.Take("Mix_Playing", m.Playing);
    library.Take("Mix_GetChunk", m.GetChunk);
    library.Take("Mix_Volume", m.Volume);
    return m;
}
#endif

}  // namespace

const MixerLibrary& Mixer() {
    static const MixerLibrary library = Open();  // a throw leaves it unset, so the next call retries
    return library;
}

}  // namespace Engine::detail

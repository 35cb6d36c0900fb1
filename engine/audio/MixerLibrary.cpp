#include "engine/audio/MixerLibrary.h"

#include <string>

#include "engine/core/Errors.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace Engine::detail {
namespace {

#ifdef __EMSCRIPTEN__
MixerLibrary Open() {
    return {&Mix_OpenAudio, &Mix_CloseAudio, &Mix_AllocateChannels, &Mix_LoadWAV_RW, &Mix_FreeChunk,
            &Mix_PlayChannel, &Mix_HaltChannel, &Mix_Playing, &Mix_GetChunk, &Mix_Volume};
}
#else
constexpr const char* kLibraryName = "libSDL2_mixer-2.0.so.0";

template <class F>
void Take(void* library, const char* name, F& into) {
    void* symbol = dlsym(library, name);
    if (!symbol) throw EngineError(std::string("audio: ") + kLibraryName + " has no " + name);
    into = reinterpret_cast<F>(symbol);
}

MixerLibrary Open() {
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw EngineError(std::string("audio: cannot open ") + kLibraryName + (why ? std::string(" (") + why + ")" : ""));
    }
    // The library stays open for the rest of the run: chunks made from it may live until exit.
    MixerLibrary m;
    Take(library, "Mix_OpenAudio", m.OpenAudio);
    Take(library, "Mix_CloseAudio", m.CloseAudio);
    Take(library, "Mix_AllocateChannels", m.AllocateChannels);
    Take(library, "Mix_LoadWAV_RW", m.LoadWAV_RW);
    Take(library, "Mix_FreeChunk", m.FreeChunk);
    Take(library, "Mix_PlayChannel", m.PlayChannel);
    Take(library, "Mix_HaltChannel", m.HaltChannel);
    Take(library, "Mix_Playing", m.Playing);
    Take(library, "Mix_GetChunk", m.GetChunk);
    Take(library, "Mix_Volume", m.Volume);
    return m;
}
#endif

}  // namespace

const MixerLibrary& Mixer() {
    static const MixerLibrary library = Open();  // a throw leaves it unset, so the next call retries
    return library;
}

}  // namespace Engine::detail

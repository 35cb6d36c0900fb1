/*
 * Binds the names that content uses to members of the audio clip and audio source types. Each
 * Register is a static member of the class it describes, so it can also bind members that are not
 * public.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void AudioClip::Register(TypeRegistry& r) { r.Asset<AudioClip>("Engine.AudioClip").Field("synth", &AudioClip::synth); }

void AudioSource::Register(TypeRegistry& r) {
    r.Component<AudioSource>("Engine.AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume_)
        .Field("mute", &AudioSource::mute_)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("SetMute", &AudioSource::SetMute);
}

void RegisterAudioTypes(TypeRegistry& r) {
    AudioClip::Register(r);
    AudioSource::Register(r);
}

}  // namespace Engine

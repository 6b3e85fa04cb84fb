#include "frontends/sdl/MixerAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/CueSynth.h"
#include "platform/Debug.h"

namespace sl::sdl {

namespace {

// ALSA prints its own complaints to standard error when a machine has no
// sound card; the one log line below says it all.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || std::strcmp(driver, "alsa") != 0) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) reinterpret_cast<int (*)(Handler)>(set)(&QuietAlsa);
  dlclose(alsa);
}

}  // namespace

MixerAudio::~MixerAudio() { Close(); }

bool MixerAudio::Open() {
  if (mOpen) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::Log(std::string("audio: no sound output (") + SDL_GetError() + "); playing silently");
    return false;
  }
  SilenceAlsaErrors();
  if (Mix_OpenAudio(CueSynth::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    Debug::Log(std::string("audio: no sound output (") + Mix_GetError() + "); playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mOpen = true;
  Mix_AllocateChannels(16);
  for (const std::string& name : CueSynth::CueNames()) {
    // The mixer converts the mono WAV to whatever the device opened with.
    const std::string wav = CueSynth::ToWav(CueSynth::Synthesize(name));
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr)
      mChunks[name] = chunk;
    else
      Debug::Log("audio: cannot make the cue " + name + ": " + Mix_GetError());
  }
  return true;
}

void MixerAudio::Close() {
  if (!mOpen) return;
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : mChunks) Mix_FreeChunk(chunk);
  mChunks.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mOpen = false;
}

void MixerAudio::PlayCue(const std::string& name) {
  auto it = mChunks.find(name);
  if (it == mChunks.end()) return;
  Mix_PlayChannel(-1, it->second, 0);  // with every channel busy the cue is dropped
}

}  // namespace sl::sdl

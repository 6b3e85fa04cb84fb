// Sound output for the window: opens the audio device through SDL_mixer,
// turns the synthesised cues into mixer chunks once, and plays a cue when the
// game's audio cue player asks for it. On a machine without audio, opening
// fails, one line goes to the log and the game runs silently.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <string>

#include "platform/Audio.h"

namespace sl::sdl {

class MixerAudio : public IAudioBackend {
 public:
  MixerAudio() = default;
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // Opens the device and makes the cues; false (logged) when there is no sound output.
  bool Open();
  void Close();
  bool isOpen() const { return mOpen; }

  void PlayCue(const std::string& name) override;

 private:
  bool mOpen = false;
  std::map<std::string, Mix_Chunk*> mChunks;
};

}  // namespace sl::sdl

// The audio cue player: the game asks for sounds by cue name ("Button",
// "Merge", ...) and never deals with sound files itself. A front end that can
// make sound installs a backend; without one (headless runs, tests) cues are
// only recorded. Muting drops cues before they reach the backend or the record.
#pragma once

#include <deque>
#include <string>

namespace sl {

// Where played cues go in a front end that has sound output.
class IAudioBackend {
 public:
  virtual ~IAudioBackend() = default;
  virtual void PlayCue(const std::string& name) = 0;
};

class AudioPlayer {
 public:
  // Plays the cue `name` unless muted.
  static void Play(const std::string& name);

  static bool IsMute();
  static void SetMute(bool mute);

  // The backend that makes the sound; nullptr (the default) plays nothing.
  // Not owned: it must outlive its installation.
  static void SetBackend(IAudioBackend* backend);

  // Names of the cues played, oldest first; the last kHistoryLength are kept.
  // The list is made when asked for; a later cue shows in the next call.
  static const std::deque<std::string>& played();
  static void ClearPlayed();

  static constexpr size_t kHistoryLength = 256;
};

}  // namespace sl

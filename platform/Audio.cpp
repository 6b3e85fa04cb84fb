#include "platform/Audio.h"

#include <array>

namespace sl {

namespace {

// The record of played cues is a ring of kHistoryLength names whose strings
// keep their storage, so playing a cue never touches the heap; the oldest-
// first list that played() hands out is made from it when asked for.
struct AudioState {
  bool mute = false;
  IAudioBackend* backend = nullptr;
  std::array<std::string, AudioPlayer::kHistoryLength> ring;
  size_t first = 0;  // index of the oldest cue in the ring
  size_t count = 0;
  std::deque<std::string> played;
  bool playedStale = false;
};

AudioState& State() {
  static AudioState state;
  return state;
}

}  // namespace

void AudioPlayer::Play(const std::string& name) {
  AudioState& s = State();
  if (s.mute) return;
  if (s.count < kHistoryLength) {
    s.ring[(s.first + s.count++) % kHistoryLength] = name;
  } else {
    s.ring[s.first] = name;
    s.first = (s.first + 1) % kHistoryLength;
  }
  s.playedStale = true;
  if (s.backend) s.backend->PlayCue(name);
}

bool AudioPlayer::IsMute() { return State().mute; }
void AudioPlayer::SetMute(bool mute) { State().mute = mute; }
void AudioPlayer::SetBackend(IAudioBackend* backend) { State().backend = backend; }
const std::deque<std::string>& AudioPlayer::played() {
  AudioState& s = State();
  if (s.playedStale) {
    s.played.clear();
    for (size_t i = 0; i < s.count; ++i) s.played.push_back(s.ring[(s.first + i) % kHistoryLength]);
    s.playedStale = false;
  }
  return s.played;
}

void AudioPlayer::ClearPlayed() {
  AudioState& s = State();
  s.first = s.count = 0;
  s.played.clear();
  s.playedStale = false;
}

}  // namespace sl

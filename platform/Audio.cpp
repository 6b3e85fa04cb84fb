#include "platform/Audio.h"

namespace sl {

namespace {

struct AudioState {
  bool mute = false;
  IAudioBackend* backend = nullptr;
  std::deque<std::string> played;
};

AudioState& State() {
  static AudioState state;
  return state;
}

}  // namespace

void AudioPlayer::Play(const std::string& name) {
  AudioState& s = State();
  if (s.mute) return;
  s.played.push_back(name);
  if (s.played.size() > kHistoryLength) s.played.pop_front();
  if (s.backend) s.backend->PlayCue(name);
}

bool AudioPlayer::IsMute() { return State().mute; }
void AudioPlayer::SetMute(bool mute) { State().mute = mute; }
void AudioPlayer::SetBackend(IAudioBackend* backend) { State().backend = backend; }
const std::deque<std::string>& AudioPlayer::played() { return State().played; }
void AudioPlayer::ClearPlayed() { State().played.clear(); }

}  // namespace sl

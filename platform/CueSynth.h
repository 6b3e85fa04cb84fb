// The game's sound cues, made in code at start-up instead of shipped as
// recordings: short tones, chirps and chords, one recognisable shape per cue
// ("Button" a click, "Merge" a rising blip, "Win" a major arpeggio, "Fail" a
// falling minor line, "WaterBubble" two bubbles, "Buy" a coin chime, "Prize"
// a sparkling chord, "Hint" a soft two-note chime; for the battle's moments
// "RoundStart" drums and a whistle, "FightStart" a horn call, "BaseHit" a
// thud, "Victory" and "Defeat" a fort caving in, bright or dark).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sl {

class CueSynth {
 public:
  static constexpr int kSampleRate = 44100;

  // Every cue name the game asks for.
  static const std::vector<std::string>& CueNames();
  // Mono 16-bit samples of the cue at `sampleRate`; empty for an unknown name.
  static std::vector<int16_t> Synthesize(const std::string& cue, int sampleRate = kSampleRate);
  // The samples as a complete WAV file (RIFF, PCM, mono, 16 bits).
  static std::string ToWav(const std::vector<int16_t>& samples, int sampleRate = kSampleRate);
};

}  // namespace sl

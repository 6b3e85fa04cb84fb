#include "platform/CueSynth.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"

namespace sl {

namespace {

// One voice: a sine (with a little of its octave for body) whose pitch glides
// from `f0` to `f1`, under an attack-decay envelope.
struct Note {
  double start;   // seconds
  double length;  // seconds
  double f0, f1;  // Hz at the start and the end
  double gain;
  double attack = 0.005;
  double octave = 0.25;   // level of the second harmonic
  double vibrato = 0;     // depth of a 9 Hz tremolo, 0..1
};

std::vector<int16_t> Render(const std::vector<Note>& notes, int rate) {
  double end = 0;
  for (const Note& n : notes) end = std::max(end, n.start + n.length);
  std::vector<double> mix(static_cast<size_t>(std::ceil(end * rate)) + 1, 0.0);
  for (const Note& n : notes) {
    const size_t first = static_cast<size_t>(n.start * rate);
    const size_t count = static_cast<size_t>(n.length * rate);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
      const double t = double(i) / rate, u = t / n.length;
      const double f = n.f0 * std::pow(n.f1 / n.f0, u);  // an exponential glide sounds even
      phase += 2 * kPi * f / rate;
      const double attack = std::min(1.0, t / n.attack);
      const double decay = std::pow(1.0 - u, 2.2);
      const double trem = 1.0 - n.vibrato * 0.5 * (1 + std::sin(2 * kPi * 9 * t));
      mix[first + i] += n.gain * attack * decay * trem * (std::sin(phase) + n.octave * std::sin(2 * phase));
    }
  }
  // Normalised to a comfortable peak, so the cues sit at one loudness.
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  const double scale = peak > 0 ? 0.6 * 32767 / peak : 0;
  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -32767.0, 32767.0)));
  return out;
}

double Tone(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

std::vector<Note> NotesOf(const std::string& cue) {
  if (cue == "Button") return {{0, 0.06, 1400, 900, 1.0, 0.002, 0.1}};
  if (cue == "Merge") return {{0, 0.14, 420, 880, 1.0, 0.004, 0.35}};
  if (cue == "Win") {
    // C5 E5 G5, then C6 held.
    return {{0.00, 0.16, Tone(3), Tone(3), 0.8}, {0.11, 0.16, Tone(7), Tone(7), 0.8},
            {0.22, 0.16, Tone(10), Tone(10), 0.8}, {0.33, 0.45, Tone(15), Tone(15), 1.0}};
  }
  if (cue == "Fail") {
    // G4 Eb4 C4, sagging a little.
    return {{0.00, 0.22, Tone(-2), Tone(-3), 0.9, 0.01, 0.5},
            {0.20, 0.22, Tone(-6), Tone(-7), 0.9, 0.01, 0.5},
            {0.40, 0.40, Tone(-9), Tone(-11), 1.0, 0.01, 0.5}};
  }
  if (cue == "WaterBubble") return {{0, 0.08, 320, 1300, 1.0, 0.003, 0}, {0.09, 0.07, 420, 1600, 0.7, 0.003, 0}};
  if (cue == "Buy") return {{0, 0.09, Tone(14), Tone(14), 0.8, 0.002, 0.3}, {0.08, 0.30, Tone(19), Tone(19), 1.0, 0.002, 0.3}};
  if (cue == "Prize") {
    // C-E-G-C together, shimmering.
    std::vector<Note> n;
    for (int s : {3, 7, 10, 15}) n.push_back({0, 0.55, Tone(s), Tone(s), 0.6, 0.01, 0.2, 0.6});
    n.push_back({0.05, 0.3, Tone(27), Tone(27), 0.3, 0.002, 0, 0});
    return n;
  }
  if (cue == "Hint") return {{0, 0.25, Tone(5), Tone(5), 0.7, 0.02, 0.1}, {0.12, 0.35, Tone(12), Tone(12), 0.7, 0.02, 0.1}};
  if (cue == "RoundStart") {
    // Two drum beats, then a short trilling whistle: the countdown is on.
    return {{0.00, 0.12, 190, 70, 1.0, 0.002, 0.3}, {0.14, 0.12, 190, 70, 1.0, 0.002, 0.3},
            {0.28, 0.32, 2100, 2300, 0.45, 0.01, 0.05, 0.8}};
  }
  if (cue == "FightStart") {
    // A low horn call, G3 up to C4, with a bright clash on the second note.
    return {{0.00, 0.18, Tone(-14), Tone(-14), 0.8, 0.02, 0.9}, {0.16, 0.45, Tone(-9), Tone(-9), 1.0, 0.02, 0.9},
            {0.16, 0.30, 3400, 1500, 0.35, 0.001, 0.5, 0.9}};
  }
  // A dull thud with a crack on top: a soldier rams a base.
  if (cue == "BaseHit") return {{0, 0.20, 150, 45, 1.0, 0.002, 0.6}, {0, 0.05, 900, 260, 0.5, 0.001, 0.2}};
  if (cue == "Victory") {
    // The enemy fort caves in under a bright rising cheer.
    return {{0.00, 0.45, 120, 40, 1.0, 0.002, 0.6, 0.7}, {0.05, 0.25, 1000, 240, 0.4, 0.001, 0.3, 0.9},
            {0.25, 0.55, Tone(10), Tone(22), 0.45, 0.02, 0.3, 0.5}};
  }
  if (cue == "Defeat") {
    // The player's fort crumbles: a long low rumble sinking away.
    return {{0.00, 0.70, 110, 38, 1.0, 0.003, 0.5, 0.9}, {0.05, 0.30, 700, 160, 0.35, 0.001, 0.3, 0.9},
            {0.30, 0.60, Tone(-21), Tone(-26), 0.5, 0.03, 0.4}};
  }
  return {};
}

}  // namespace

const std::vector<std::string>& CueSynth::CueNames() {
  static const std::vector<std::string> names = {
      "Button", "Merge", "Win", "Fail", "WaterBubble", "Buy", "Prize", "Hint",
      // The battle's moments.
      "RoundStart", "FightStart", "BaseHit", "Victory", "Defeat"};
  return names;
}

std::vector<int16_t> CueSynth::Synthesize(const std::string& cue, int sampleRate) {
  const std::vector<Note> notes = NotesOf(cue);
  if (notes.empty() || sampleRate < 8000 || sampleRate > 192000) return {};
  return Render(notes, sampleRate);
}

std::string CueSynth::ToWav(const std::vector<int16_t>& samples, int sampleRate) {
  std::string wav;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  wav += "RIFF";
  u32(36 + bytes);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(sampleRate));
  u32(static_cast<uint32_t>(sampleRate) * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(bytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return wav;
}

}  // namespace sl

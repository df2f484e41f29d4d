// A rough rendering of the Module block for review: the sequencer's rows,
// speeds, breaks and jumps, the effects the song uses, two voices a channel
// (a new note on a fresh voice while the old one fades), the card's
// logarithmic volume with its fast ramps, its pan attenuation, linear
// interpolation and 16-bit saturation. It reads the block as the player
// would, so it also proves that the layout hangs together.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "song.h"

namespace forge::song {
namespace {

constexpr std::uint16_t kVolumeTable[65] = {
    0x394A, 0x8DAA, 0x9E55, 0xA8C0, 0xAF00, 0xB540, 0xB96A, 0xBC8A, 0xBFAA, 0xC2CA, 0xC5EA, 0xC885, 0xCA15,
    0xCBA5, 0xCD35, 0xCEC5, 0xD055, 0xD1E5, 0xD375, 0xD505, 0xD695, 0xD825, 0xD930, 0xD9F8, 0xDAC0, 0xDB88,
    0xDC50, 0xDD18, 0xDDE0, 0xDEA8, 0xDF70, 0xE038, 0xE100, 0xE1C8, 0xE290, 0xE358, 0xE420, 0xE4E8, 0xE5B0,
    0xE678, 0xE740, 0xE808, 0xE8D0, 0xE976, 0xE9DA, 0xEA3E, 0xEAA2, 0xEB06, 0xEB6A, 0xEBCE, 0xEC32, 0xEC96,
    0xECFA, 0xED5E, 0xEDC2, 0xEE26, 0xEE8A, 0xEEEE, 0xEF52, 0xEFB6, 0xF01A, 0xF07E, 0xF0E2, 0xF146, 0xF1AA};
// Indexed by note code minus 36, so codes 36 to 95 are the valid ones. Code 60 gives entry 24,
// period 428.
constexpr int kPeriods[60] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906, 856, 808, 762,
                              720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404, 381, 360, 339, 320,
                              302,  285,  269,  254,  240,  226,  214,  202,  190,  180,  170, 160, 151, 143, 135,
                              127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,  67,  63,  60,  56};
// Half a wave only; vibrato() takes the sign from bit 7 of its position.
constexpr std::uint8_t kSine[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
                                    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25};
// What each pan position takes off a voice's level before gain(). Levels are logarithmic, so 256
// halves the amplitude and 128 divides it by about 1.41. The right side reads the table from the
// other end.
constexpr int kPanCut[16] = {0, 32, 64, 96, 128, 144, 192, 224, 256, 336, 400, 480, 608, 736, 1024, -1};
constexpr int kPans[kChannels] = {5, 10, 10, 5};
constexpr int kMasterVolume = 58, kFloor = 0x270, kRampStep = 63;

int word(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// A far pointer, offset word first and then segment word, resolved as segment * 16 + offset from
// the start of the block.
std::size_t ref(const Bytes& b, std::size_t at) { return std::size_t(word(b, at + 2)) * 16 + word(b, at); }
// Integer division at each step is part of the result: period 428 gives 1789682 / 427 = 4191, then
// 4191 / 31 = 135, doubled to 270. Periods below 30 give 0, which also covers a channel whose
// period is still 0 before its first note.
int frequency(int period) { return period < 30 ? 0 : 2 * ((1789682 / (period - 1)) / 31); }
int targetLevel(int volume) {
  // Scales by the master volume relative to the table's top entry, 61866, then keeps the upper 8
  // bits as a 12-bit level: volume 64 gives 61266 >> 8 = 239, times 16 = 3824. The product can
  // exceed a signed 32-bit int, hence the unsigned cast. The volume indexes the table unchecked
  // and must be 0 to 64.
  return int((std::uint32_t(kVolumeTable[volume]) * kVolumeTable[kMasterVolume] / 61866) >> 8) * 16;
}
// The card's gain for a 12-bit level V = e * 256 + m: (256 + m) * 2^(e - 24).
double gain(int level) {
  // The pan cut can push a quiet voice below zero, where the shift below would be undefined.
  if (level < 0) return 0;
  return double(256 + (level & 255)) * double(1u << (level >> 8)) / double(1u << 24);
}

// Positions are absolute indices into the block. `last` is the final sample itself, and a
// `loopEnd` of 0 means the sample plays once.
struct Instrument {
  std::size_t start = 0, last = 0, loopStart = 0, loopEnd = 0;
  bool present = false;
};

struct Voice {
  bool moving = false, looped = false;
  double position = 0, step = 0;
  std::size_t end = 0, loopStart = 0;
  int level = 0, target = 0;  // 12-bit current level and where its ramp stops
};

// What perTick() does for the channel until the next row. kOffsetPending is different: startNote()
// consumes it, and perTick() ignores it.
enum Mode { kNone, kSlide, kPorta, kVib, kVibSlide, kOffsetPending };

struct Channel {
  std::size_t stream = 0;
  int instrument = -1, volume = 0, notePeriod = 0, basePeriod = 0, noteIndex = 0;
  Mode mode = kNone;
  bool trigger = false;
  int offset = 0, voice = 0;
  int slideStep = 0, portaSpeed = 0, portaTarget = 0, vibSpeed = 0, vibDepth = 0, vibPos = 0, vibSlideStep = 0;
};

// Adds slides in byte arithmetic, so a step of 254 acts as -2: 10 + 254 wraps to 8, while 1 + 254
// = 255 counts as below zero and gives 0. Sums from 65 to 128 stop at 64.
int volumeSum(int v) {
  v &= 255;
  return v > 128 ? 0 : v > 64 ? 64 : v;
}

// Two clocks drive this state: tick() moves the sequencer 50 times a second, and frame() moves the
// voices once per output frame. Each channel owns voices 2c and 2c + 1, and `voice` names the one
// its effects currently act on. The block is held by reference and must outlive the player.
struct Player {
  const Bytes& b;
  std::vector<std::int8_t> sound;  // decoded signed samples, indexed like the block
  std::array<Instrument, kInstrumentRecords> instruments;
  std::array<Channel, kChannels> channels;
  std::array<Voice, 2 * kChannels> voices;
  std::size_t records = 0;
  int songLength = 0, speed = 6, ticksLeft = 15, rowsLeft = 0, rowIndex = 0, songIndex = 0, nextRecord = 0;
  bool breakPending = false, jumpPending = false;
  int position = 0;  // row boundaries so far, as the show counts them

  explicit Player(const Bytes& block) : b(block), sound(block.size(), 0) {
    const std::size_t first = ref(b, 59);
    for (int i = 0; i < kInstrumentRecords; ++i) {
      const std::size_t rec = first + 65 * i;
      const std::size_t at = ref(b, rec + 46), length = word(b, rec + 50);
      // An empty record stays not present, so selecting it leaves the channel without an
      // instrument.
      if (length == 0) continue;
      Instrument& in = instruments[i];
      in = {at, at + length - 1, at + word(b, rec + 57), 0, true};
      if (word(b, rec + 61) != 0) in.loopEnd = at + word(b, rec + 61);
      int r = 128;
      for (std::size_t k = 0; k < length && at + k < b.size(); ++k) {
        // Each byte is a difference biased by 128 and summed modulo 256: bytes 130, 130, 125 give
        // 130, 132, 129, stored as 2, 4, 1.
        r = (r + b[at + k] - 128) & 255;
        sound[at + k] = std::int8_t(r - 128);
      }
    }
    for (int c = 0; c < kChannels; ++c) channels[c].voice = 2 * c;
    records = ref(b, 64);
    songLength = b[63];
    loadRecord();
    // The first row boundary decrements rowsLeft before it reads row 0, whereas later records are
    // loaded after that decrement. Without the extra one the first pattern would lose its last
    // row.
    ++rowsLeft;
  }

  void ramp(Voice& v, int target) { v.target = target; }
  void applyVolume(Channel& c) { ramp(voices[c.voice], targetLevel(c.volume)); }
  void setPeriod(Channel& c, int period) { voices[c.voice].step = frequency(period) / 1024.0; }

  void loadRecord() {
    // Past the end the song restarts from record 0 with default speed, zero volumes and no
    // instruments. Voices already sounding are left alone.
    if (songIndex >= songLength) {
      songIndex = 0;
      nextRecord = 0;
      speed = 6;
      for (Channel& c : channels) c.volume = 0, c.instrument = -1;
    }
    // nextRecord moves on here, so a pattern break needs only another loadRecord() to reach the
    // following record.
    const std::size_t rec = records + 66 * nextRecord++;
    rowsLeft = word(b, rec);
    rowIndex = 0;
    for (int c = 0; c < kChannels; ++c) {
      const std::size_t s = ref(b, rec + 2 + 4 * c);
      channels[c].stream = word(b, rec + 4 + 4 * c) == 0 ? 0 : s + 3;  // paragraph 0: no stream
    }
  }

  void startNote(Channel& c) {
    // The old voice keeps moving while it fades, so a new note does not cut it off with a click.
    // Flipping the low bit then selects the other voice of the pair, whose level ramps from
    // wherever it stood.
    ramp(voices[c.voice], kFloor);
    c.voice ^= 1;
    Voice& v = voices[c.voice];
    v.moving = false;
    if (c.instrument < 0) return;
    const Instrument& in = instruments[c.instrument];
    v.position = double(in.start);
    // The offset counts in 256-byte units, so 10 starts 2560 samples in. Clearing the mode makes
    // it serve this one note.
    if (c.mode == kOffsetPending) {
      v.position += 256.0 * c.offset;
      c.mode = kNone;
    }
    v.looped = in.loopEnd != 0;
    v.end = v.looped ? in.loopEnd : in.last;
    v.loopStart = in.loopStart;
    applyVolume(c);
    c.basePeriod = c.notePeriod;
    setPeriod(c, c.basePeriod);
    v.moving = true;
  }

  void effect(Channel& c, Effect n, int p) {
    switch (n) {
      case Effect::SetInstrument: c.instrument = p < kInstrumentRecords && instruments[p].present ? p : -1; break;
      case Effect::Speed:
        // Setting ticksLeft as well makes the new speed govern the current row: at speed 6, a
        // change to 3 brings the next row after three ticks.
        if (p != 0) speed = ticksLeft = p;
        break;
      case Effect::VolumeSlide: c.slideStep = p, c.mode = kSlide; break;
      case Effect::SetVolume:
        if (p != c.volume) c.volume = p, applyVolume(c);
        break;
      case Effect::TonePortamento:
        if (p != 0) c.portaSpeed = p;
        c.mode = kPorta;
        // A note that directly follows in the same row becomes the slide's target and is consumed
        // here, so readRow() never triggers it. The effect must therefore precede its note in the
        // stream. With no such note the slide continues towards the earlier target.
        if (b[c.stream] == rowIndex && b[c.stream + 1] < 0x80) {
          c.portaTarget = kPeriods[b[c.stream + 1] - 36];
          if (b[c.stream + 2] != kKeepVolume) effect(c, Effect::SetVolume, b[c.stream + 2]);
          c.stream += 3;
        }
        break;
      case Effect::Vibrato:
        c.mode = kVib;
        // A zero nibble keeps the earlier depth or speed. For example, 0x47 sets depth 7 and a
        // position step of 16.
        if (p & 15) c.vibDepth = p & 15;
        if (p >> 4) c.vibSpeed = (p >> 4) * 4;
        break;
      case Effect::VibratoVolumeSlide: c.vibSlideStep = p, c.mode = kVibSlide; break;
      case Effect::PatternBreak: breakPending = true; break;
      // Both indices are set now, but the record is loaded only at the next row boundary, so the
      // current row plays out.
      case Effect::PositionJump: songIndex = p, nextRecord = p, jumpPending = true; break;
      case Effect::SampleOffset: c.offset = p, c.mode = kOffsetPending; break;
      default: break;
    }
  }

  void readRow() {
    for (Channel& c : channels) {
      c.mode = kNone;
      // Drops the last vibrato deviation, which was never stored in basePeriod; a portamento's
      // progress was, and so survives.
      setPeriod(c, c.basePeriod);
      if (c.stream == 0) continue;
      // Events must be in row order: one whose row has already passed would never match and would
      // hold up everything behind it.
      while (b[c.stream] == rowIndex) {
        const int code = b[c.stream + 1], p = b[c.stream + 2];
        c.stream += 3;
        if (code < 0x80) {
          c.noteIndex = code - 36;
          c.notePeriod = kPeriods[c.noteIndex];
          c.trigger = true;
          if (p != kKeepVolume) c.volume = p;
        } else if (code <= 0x9A) {
          effect(c, Effect(code - 0x80), p);
        }
      }
      // Starting the note after all the row's events lets an instrument or sample offset listed
      // behind the note still apply to it.
      if (c.trigger) startNote(c), c.trigger = false;
    }
  }

  void vibrato(Channel& c) {
    c.vibPos = (c.vibPos + c.vibSpeed) & 255;
    // With depth 7 at position 64 this is 255 * 7 / 128 = 13. In the first half of the cycle it is
    // subtracted, and a shorter period raises the pitch.
    int d = kSine[(c.vibPos / 4) % 32] * c.vibDepth / 128;
    if ((c.vibPos & 128) == 0) d = -d;
    setPeriod(c, std::clamp(c.basePeriod + d, 54, 1814));
  }
  void slide(Channel& c, int step) {
    const int v = volumeSum(c.volume + step);
    if (v != c.volume) c.volume = v, applyVolume(c);
  }

  void perTick() {
    for (Channel& c : channels) {
      switch (c.mode) {
        case kSlide: slide(c, c.slideStep); break;
        case kPorta:
          // The minimum and maximum stop the slide exactly on its target, whichever side it comes
          // from.
          if (c.basePeriod < c.portaTarget) c.basePeriod = std::min(c.portaTarget, c.basePeriod + c.portaSpeed);
          else c.basePeriod = std::max(c.portaTarget, c.basePeriod - c.portaSpeed);
          setPeriod(c, c.basePeriod);
          break;
        case kVib: vibrato(c); break;
        case kVibSlide: vibrato(c), slide(c, c.vibSlideStep); break;
        default: break;
      }
    }
  }

  void tick() {
    // Effects run only on ticks between rows, so at speed 6 a slide acts five times per row.
    if (--ticksLeft != 0) return perTick();
    ++position;
    // Must come before readRow(), where a speed effect may overwrite it.
    ticksLeft = speed;
    if (breakPending) {
      breakPending = jumpPending = false;
      ++songIndex;
      loadRecord();
    } else if (jumpPending) {
      jumpPending = false;
      loadRecord();
    } else if (--rowsLeft == 0) {
      ++songIndex;
      loadRecord();
    }
    readRow();
    ++rowIndex;
  }

  // One output frame, then every voice moves on.
  void frame(int& left, int& right) {
    double l = 0, r = 0;
    for (int i = 0; i < 2 * kChannels; ++i) {
      Voice& v = voices[i];
      const std::size_t k = std::size_t(v.position);
      // Interpolation needs the following sample too; a position without one adds nothing.
      if (k + 1 < sound.size()) {
        const double f = v.position - double(k);
        const double y = 256.0 * (sound[k] * (1 - f) + sound[k + 1] * f);
        const int pan = kPans[i / 2];
        l += y * gain(v.level - kPanCut[pan]);
        r += y * (pan == 0 ? 0 : gain(v.level - kPanCut[15 - pan]));
      }
      // Levels ramp even on stopped voices, which still output the sample they rest on. At 63 a
      // frame, rising from 0 to 3824 takes 61 frames, about 2 ms.
      if (v.level < v.target) v.level = std::min(v.target, v.level + kRampStep);
      else v.level = std::max(v.target, v.level - kRampStep);
      if (!v.moving) continue;
      const double next = v.position + v.step;
      if (next > double(v.end)) {
        // Carrying the overshoot into the loop keeps the pitch exact: with an end of 1000 and a
        // loop start of 200, 1000.4 continues at 200.4.
        if (v.looped) v.position = double(v.loopStart) + (next - double(v.end));
        else v.moving = false;
      } else {
        v.position = next;
      }
    }
    // Left unsaturated so that renderModule() can count clipping before it clamps.
    left = int(l);
    right = int(r);
  }
};

}  // namespace

double secondsToPosition(const Bytes& block, int position) {
  Player player(block);
  // Gives up after an hour of ticks. Position 1 is the first row, reached on tick 15, or 0.3
  // seconds.
  for (long tick = 1; tick <= 50L * 3600; ++tick) {
    player.tick();
    if (player.position >= position) return double(tick) / 50.0;
  }
  return -1;
}

Rendering renderModule(const Bytes& block, double seconds) {
  Rendering out;
  Player player(block);
  const long total = long(seconds * kFrameRateHz);
  out.frames.reserve(std::size_t(2 * total));
  double untilTick = double(kFrameRateHz) / 50.0;  // the timer's first interrupt
  for (long f = 0; f < total; ++f) {
    while (untilTick <= 0) {
      player.tick();
      // A tick lasts 617.4 frames. Adding to the remainder instead of resetting it carries the
      // fraction, so ticks fall before frames 618 and 1235 and the tempo does not drift.
      untilTick += double(kFrameRateHz) / 50.0;
    }
    untilTick -= 1;
    int l = 0, r = 0;
    player.frame(l, r);
    for (int v : {l, r}) {
      // Counts samples, not frames: a frame that clips on both sides adds two.
      if (v > 32767 || v < -32768) ++out.clipped;
      out.frames.push_back(std::int16_t(std::clamp(v, -32768, 32767)));
    }
  }
  return out;
}

}  // namespace forge::song

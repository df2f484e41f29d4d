/*
 * Paints a Snapshot as text and small graphics at fixed places in a Picture. render() first fills
 * the whole ground, which wipes the previous view, then the card, song, machine and colour
 * sections are drawn from top to bottom at the coordinates set in view.h. Numbers are turned into
 * text by format() and painted by drawText. Later pixels replace earlier ones, so a lane's or
 * row's background must be filled before its text.
 */
#include "cardview/view.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "pc/pit.h"

namespace cardview {
namespace {

using namespace palette;

// One formatted line of at most 63 characters.
struct Line {
    // The buffer is part of the value, so a Line can be returned and its text used until the end
    // of the calling expression.
    char text[64];
};
__attribute__((format(printf, 1, 2))) Line format(const char* f, ...) {
    Line l{};
    va_list args;
    va_start(args, f);
    // Longer text is cut to 63 characters and still zero-terminated.
    std::vsnprintf(l.text, sizeof l.text, f, args);
    va_end(args);
    return l;
}

// Drops the 9 fraction bits, so 400h reads as address 2.
std::uint32_t address(std::uint32_t fixed) { return fixed >> 9; }

const char* modeOf(const pc::Gf1Voice& v) {
    // Tested first, so a voice that stands still reads STOP even with its loop bit set.
    if (!v.control.moving()) return "STOP";
    if (!v.control.loop) return "PLAY";
    return v.control.bidirectional ? "BNCE" : "LOOP";
}

// The volume and, while the ramp runs, where it is going: 12-bit volumes, the
// ramp's limits being their upper 8 bits.
Line volumeOf(const pc::Gf1Voice& v) {
    const unsigned volume = v.volume & 0xFFF;
    if (!v.rampControl.running()) return format("%03X", volume);
    const bool down = v.rampControl.decreasing;
    // Shifting the 8-bit limit by 4 puts it on the volume's scale: volume 400h rising to limit F0h
    // reads "400>F00", which fills the field's 7 cells.
    return format("%03X%c%03X", volume, down ? '<' : '>', unsigned{down ? v.rampStart : v.rampEnd} << 4);
}

// Nothing here cuts the text to its field, so callers must keep within the widths given in
// fieldPlace.
void drawField(Picture& p, int y, LaneField f, const char* text, Colour ink) {
    drawText(p, fieldX(f), y + kTextInset, text, ink);
}

void drawScope(Picture& p, int y, const VoiceSnapshot& v) {
    constexpr int kHalf = kLinePitch / 2;  // the axis: 3 pixels up and down
    constexpr int kFullScale = 6144;  // a voice's share that reaches the lane's edge
    // The axis goes first so that the wave is drawn over it.
    p.fill(kScopeX, y + kHalf, kScopeWidth, 1, kScopeAxis);
    const Colour ink = v.active ? kScope : kScopeDim;
    int last = 0;
    for (unsigned i = 0; i < kScopePoints; ++i) {
        // The division rounds toward zero: shares within 2047 of zero stay on the axis, 2048 moves
        // one pixel, and 6144 or more reaches the edge.
        const int dy = std::clamp(v.scope[i] * kHalf / kFullScale, -kHalf, kHalf);
        const int from = i == 0 ? dy : last;
        // A vertical stroke from the previous height to this one keeps the curve connected where
        // it jumps; the first point has no previous height and is a single dot.
        for (int d = std::min(from, dy); d <= std::max(from, dy); ++d)
            p.set(kScopeX + static_cast<int>(i), y + kHalf - d, ink);
        last = dy;
    }
}

void drawLane(Picture& p, unsigned index, const VoiceSnapshot& v) {
    const int y = laneY(index);
    // Odd lanes get a second ground to guide the eye along the line.
    if (index % 2 == 1) p.fill(0, y, Picture::kWidth, kLinePitch, kLaneGround);
    const pc::Gf1Voice& r = v.registers;
    const Colour ink = v.active ? kBright : kDim;
    drawText(p, 1, y + kTextInset, format("%02u", index).text, ink);
    drawScope(p, y, v);
    // The longest text, such as "BNCE<", just fits the field's 5 cells.
    drawField(p, y, LaneField::Mode, format("%s%s", modeOf(r), r.control.decreasing ? "<" : "").text, ink);
    drawField(p, y, LaneField::Bits, r.control.sixteenBit ? "16" : " 8", ink);
    drawField(p, y, LaneField::Irq,
              format("%c%c", r.control.irqPending ? 'W' : '-', r.rampControl.irqPending ? 'R' : '-').text, ink);
    drawField(p, y, LaneField::Volume, volumeOf(r).text, ink);
    drawField(p, y, LaneField::Pan, format("%X", r.pan & 0xFu).text, ink);
    drawField(p, y, LaneField::Start, format("%05X", address(r.start)).text, ink);
    drawField(p, y, LaneField::End, format("%05X", address(r.end)).text, ink);
    drawField(p, y, LaneField::Position, format("%05X", address(r.position)).text, ink);
}

void drawCard(Picture& p, const CardSnapshot& card) {
    // The text after a heading starts one cell beyond the x that drawText returns.
    const int x = drawText(p, 1, kCardY + kTextInset, "CARD", kHeading) + kCellWidth;
    if (!card.present) {
        drawText(p, x, kCardY + kTextInset, "NONE", kBright);
        return;
    }
    // In reset the heading gives no figures, but the lanes below are still drawn from the
    // registers.
    const Line heading = card.running ? format("%2u VOICES %5u HZ MASTER %2u", card.activeVoices, card.rate.nearestHz(),
                                               unsigned{card.masterVolume})
                                      : format("HELD IN RESET");
    drawText(p, x, kCardY + kTextInset, heading.text, kBright);
    const int y = kCardY + kLinePitch + kTextInset;
    drawText(p, 1, y, "VC", kHeading);
    drawText(p, kScopeX, y, "SCOPE", kHeading);
    // Names are placed through fieldX, as the lane values are, so a change in fieldPlace moves
    // both together.
    constexpr struct {
        LaneField field;
        const char* name;
    } kHeadings[] = {{LaneField::Mode, "MODE"},      {LaneField::Bits, "BT"},     {LaneField::Irq, "IQ"},
                     {LaneField::Volume, "VOL>TGT"}, {LaneField::Pan, "P"},       {LaneField::Start, "START"},
                     {LaneField::End, "END"},        {LaneField::Position, "POS"}};
    for (const auto& h : kHeadings) drawText(p, fieldX(h.field), y, h.name, kHeading);
    for (unsigned v = 0; v < kVoices; ++v) drawLane(p, v, card.voices[v]);
}

// "C-4 01 40 C04": note, sample, volume, effect (one character, 0-9 then A-Z) and parameter.
Line cellText(const Cell& c) {
    static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Twelve notes make an octave and the first is numbered 1: note 0 is "C-1", note 37 is "C#4"
    // and note 59 is "B-5".
    Line note = c.note == Cell::kNone ? format("---") : format("%s%u", kNames[c.note % 12], c.note / 12u + 1);
    // Instruments are written in hexadecimal but volumes in decimal, so full volume reads 64.
    Line instrument = c.instrument == Cell::kNone ? format("..") : format("%02X", unsigned{c.instrument});
    Line volume = c.volume == Cell::kNone ? format("..") : format("%02u", unsigned{c.volume});
    // The size less its terminating zero is 36, the number of effects that have a character;
    // effect 12 with parameter 4 reads "C04".
    Line effect = c.effect == Cell::kNone || c.effect >= sizeof kDigits - 1
                      ? format("...")
                      : format("%c%02X", kDigits[c.effect], unsigned{c.parameter});
    // The precisions hold the cell to 13 characters, which with one cell of space make up
    // kChannelCells.
    return format("%.3s %.2s %.2s %.3s", note.text, instrument.text, volume.text, effect.text);
}

void drawSong(Picture& p, const SongSnapshot& song) {
    const int x = drawText(p, 1, kSongY + kTextInset, "SONG", kHeading) + kCellWidth;
    if (!song.playing) {
        drawText(p, x, kSongY + kTextInset, "NOT PLAYING", kBright);
        return;
    }
    drawText(p, x, kSongY + kTextInset,
             format("ORD %02X/%02X PAT %02X ROW %02X/%02X SPD %u BPM %u", unsigned{song.order},
                    unsigned{song.songLength}, unsigned{song.pattern}, unsigned{song.row}, unsigned{song.rows},
                    unsigned{song.speed}, unsigned{song.tempo})
                 .text,
             kBright);
    for (int k = 0; k < static_cast<int>(song.rowsAround.size()); ++k) {
        const RowSnapshot& row = song.rowsAround[k];
        // A skipped row leaves its place blank, so the current row stays at the same height near
        // either end of a pattern.
        if (!row.inPattern) continue;
        const bool current = k == kRowsAround;
        const int y = rowY(k);
        if (current) p.fill(0, y, Picture::kWidth, kLinePitch, kCurrentRow);
        const Colour ink = current ? kBright : kDim;
        drawText(p, 1, y + kTextInset, format("%02X", unsigned{row.row}).text, current ? kHeading : kDim);
        for (unsigned c = 0; c < song.channels; ++c)
            drawText(p, channelX(c), y + kTextInset, cellText(row.cells[c]).text, ink);
    }
}

void drawMachine(Picture& p, const MachineSnapshot& m) {
    int x = drawText(p, 1, kMachineY + kTextInset, "MACHINE", kHeading) + kCellWidth;
    drawText(p, x, kMachineY + kTextInset,
             format("SYNC %04X STEP %02u %s", unsigned{m.syncPosition}, unsigned{m.step}, m.stepName.data()).text,
             kBright);
    // The default divisor of 65536 gives 18.2 Hz; the division is done in floating point to keep
    // the decimal.
    const double timerHz = static_cast<double>(pc::Pit::kInputHz) / m.timerDivisor;
    drawText(p, x, kMachineY + kLinePitch + kTextInset,
             format("RETRACE %07llu TIMER %.1f HZ %s", static_cast<unsigned long long>(m.retrace), timerHz,
                    m.silent ? "SILENT" : "MUSIC")
                 .text,
             kBright);
}

Colour dacColour(const std::array<std::uint8_t, 768>& dac, unsigned entry) {
    // Repeating the top two bits at the bottom stretches 6 bits over the full 8-bit range: 63
    // becomes 255, where a plain shift would stop at 252, and 32 becomes 130.
    auto c8 = [](std::uint8_t c) { return static_cast<std::uint8_t>((c & 0x3F) << 2 | (c & 0x3F) >> 4); };
    return {c8(dac[3 * entry]), c8(dac[3 * entry + 1]), c8(dac[3 * entry + 2])};
}

void drawColours(Picture& p, const std::array<std::uint8_t, 768>& dac) {
    drawText(p, 1, kColoursY + kTextInset, "COLOURS", kHeading);
    // Entries run left to right, then down: entry 25h is column 5 of row 2. Each fill is a pixel
    // short both ways, leaving the ground as a gap.
    for (unsigned e = 0; e < 256; ++e)
        p.fill(static_cast<int>(e % 16) * kSwatchWidth, kFirstSwatchY + static_cast<int>(e / 16) * kSwatchHeight,
               kSwatchWidth - 1, kSwatchHeight - 1, dacColour(dac, e));
}

}  // namespace

void render(const Snapshot& s, Picture& p) {
    p.fill(0, 0, Picture::kWidth, Picture::kHeight, kGround);
    drawCard(p, s.card);
    drawSong(p, s.song);
    drawMachine(p, s.machine);
    drawColours(p, s.dac);
}

}  // namespace cardview

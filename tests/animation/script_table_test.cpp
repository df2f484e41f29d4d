// The last act's script, entry by entry, against its tables written out here:
// the five poses, the opening and the loop.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "animation/script.h"

namespace {

// A frame reference: frame n at n x 400 paragraphs, bit 15 for a mirrored one.
std::uint16_t ref(int n, bool mirror = false) { return static_cast<std::uint16_t>(n * 400 + (mirror ? 0x8000 : 0)); }
// A y above the screen wraps modulo 65536, as panel 1's does: at(80, -20) is 59216.
std::uint16_t at(int x, int y) { return static_cast<std::uint16_t>(y * 320 + x); }

using Refs = std::array<std::uint16_t, 5>;  // body, then overlays 1-4
const Refs S{ref(0), ref(19, true), ref(18), ref(19), ref(18, true)};
const Refs K1{ref(5), ref(19, true), ref(17), ref(9, true), ref(30)};
const Refs K2{ref(4), ref(20, true), ref(18), ref(10, true), ref(13, true)};
const Refs K3{ref(6), ref(12), ref(27, true), ref(8, true), ref(29)};
const Refs K4{ref(1), ref(20, true), ref(18), ref(10, true), ref(28)};

// Builds the expected word stream one entry at a time and keeps where each entry begins, so the
// jump target and the comparison need no hand-counted offsets.
struct Script {
    std::vector<std::uint16_t> words;
    std::vector<std::size_t> starts;  // entry k (from 1) begins at starts[k - 1]
    std::vector<std::string> names;

    void add(std::string name, std::initializer_list<std::uint16_t> w) {
        // Recorded before the words go in, so it is the entry's first word. The name then uses the
        // size after this push, which numbers entries from 1.
        starts.push_back(words.size());
        names.push_back(std::to_string(starts.size()) + " " + name);
        words.insert(words.end(), w);
    }
    // A draw has no opcode word: the entry begins with its position, while the other kinds begin
    // with 0xFFFB to 0xFFFF.
    void draw(int x, int y, const Refs& p) { add("draw", {at(x, y), p[0], p[1], p[2], p[3], p[4]}); }
    void interval(std::uint16_t n) { add("interval", {0xFFFE, n}); }
    void panel(std::uint16_t n, int x, int y, std::uint16_t draws) { add("panel", {0xFFFD, n, at(x, y), draws}); }
    void randomPoses(int x, int y, std::uint16_t n) { add("random poses", {0xFFFC, at(x, y), n}); }
    void store(animation::ScriptVariable v) { add("store", {0xFFFB, static_cast<std::uint16_t>(v), 1}); }
};

Script expectedScript() {
    using V = animation::ScriptVariable;
    Script s;
    s.interval(1);
    s.draw(0, 0, S);
    s.draw(0, 0, S);
    s.panel(1, 80, -20, 10);
    // Only the body changes here; the limbs stay those of S.
    for (int body : {0, 0, 4, 3, 2, 3, 4, 4, 5, 4, 6, 4, 1, 1, 1}) {
        Refs p = S;
        p[0] = ref(body);
        s.draw(0, 0, p);
    }
    s.panel(3, 120, 100, 10);
    s.randomPoses(0, 0, 20);
    s.store(V::Blinker1On);
    s.randomPoses(0, 0, 5);
    s.panel(2, 120, -20, 10);
    s.randomPoses(0, 0, 15);
    s.store(V::Blinkers2to5On);
    s.randomPoses(0, 0, 5);
    s.store(V::BlocksOn);
    s.randomPoses(0, 0, 5);
    s.store(V::BarOn);

    const Refs walk[4] = {K1, K2, K3, K4};
    s.interval(1);
    // 52 is a multiple of 4, so the walk down ends on K4 at row 102 and the walk up starts again
    // at K1, from the row where the burst stood.
    for (int k = 0; k < 52; ++k) s.draw(0, 2 * k, walk[k % 4]);
    s.randomPoses(0, 102, 40);
    for (int k = 0; k < 52; ++k) s.draw(0, 102 - 2 * k, walk[k % 4]);
    s.randomPoses(0, 0, 40);
    // Entry 31 is the second Interval, so a pass repeats the walk but not the opening. The operand
    // is a word offset, not an entry number.
    s.add("jump", {0xFFFF, static_cast<std::uint16_t>(s.starts[30])});
    return s;
}

TEST(AnimationScript, EveryEntryIsAsTheTablesGiveIt) {
    const Script s = expectedScript();
    // A size mismatch stops the test here, because the loops below index the real tables by the
    // expected counts.
    ASSERT_EQ(s.starts.size(), animation::kScriptEntries);
    ASSERT_EQ(s.words.size(), animation::AnimationScript.size());
    for (std::size_t e = 0; e < s.starts.size(); ++e) {
        EXPECT_EQ(animation::ScriptEntryStart[e], s.starts[e]) << "entry " << s.names[e];
        const std::size_t end = e + 1 < s.starts.size() ? s.starts[e + 1] : s.words.size();
        for (std::size_t w = s.starts[e]; w < end; ++w)
            EXPECT_EQ(animation::AnimationScript[w], s.words[w])
                << "entry " << s.names[e] << ", word " << w - s.starts[e];
    }
}

}  // namespace

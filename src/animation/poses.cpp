#include "animation/poses.h"

namespace animation {

std::uint16_t nextRandom(RandomState& r, std::uint16_t n) {
    r.s = r.s * 129u + 907633385u;  // the addend: 13,849 in the high word, 25,321 in the low
    if (n == 0) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(r.s >> 16) % n);
}

const std::array<PoseTable, 5> PoseTables{{
    // clang-format off
    // base: the seven bodies
    {7, {frame(0), frame(1), frame(2), frame(3), frame(4), frame(5), frame(6)}},
    // overlay 1, arm on the left: left arms, then right arms mirrored
    {12, {frame(7), frame(8), frame(9), frame(10), frame(11), frame(12),
          mirrored(19), mirrored(20), mirrored(21), mirrored(22), mirrored(23), mirrored(24)}},
    // overlay 2, arm on the right
    {12, {frame(19), frame(20), frame(21), frame(22), frame(23), frame(24),
          mirrored(7), mirrored(8), mirrored(9), mirrored(10), mirrored(11), mirrored(12)}},
    // overlay 3, leg on the left
    {12, {frame(13), frame(14), frame(15), frame(16), frame(17), frame(18),
          mirrored(25), mirrored(26), mirrored(27), mirrored(28), mirrored(29), mirrored(30)}},
    // overlay 4, leg on the right
    {12, {frame(25), frame(26), frame(27), frame(28), frame(29), frame(30),
          mirrored(13), mirrored(14), mirrored(15), mirrored(16), mirrored(17), mirrored(18)}},
    // clang-format on
}};

void buildRandomPose(RandomState& r, Pose& pose) {
    // The slot order fixes the sequence of numbers drawn.
    for (std::size_t slot = 0; slot < pose.size(); ++slot) {
        const PoseTable& table = PoseTables[slot];
        pose[slot] = table.refs[nextRandom(r, table.choices)];
    }
}

std::uint16_t showPanel(display::Display& d, const std::uint8_t* panelPictures, std::uint16_t number,
                        std::uint16_t count, std::uint16_t position) {
    const std::uint16_t origin = drawOrigin(position);
    if (count == 0) {
        d.screen.fillRows(origin, 0, kPanelSide, kPanelSide);
        return 0;
    }
    if (number < 1 || number > kPanelCount) return number;
    const std::uint8_t* picture = panelPictures + (number - 1) * kPanelBytes;
    d.screen.copyRaisedRows(origin, picture, kPanelSide, kPanelSide, kPanelSide, 0);
    return number;
}

}  // namespace animation

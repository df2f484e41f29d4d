// Where the 320x200 picture goes in a window, a screen or a file of any size,
// and how a host gets it there: the shape it is shown at (4:3 as a monitor
// showed it, or square pixels), the filter, and the split of the enlarging
// between the CPU and the host's own stretch (a renderer's texture copy, a
// browser's compositor).
#pragma once

#include <cstdint>

#include "pc/host.h"

namespace host {

enum class Filter : std::uint8_t {
    Nearest,  // every output pixel takes the source pixel under its centre
    Sharp,  // whole-multiple blocks, blended only along their edges
    Smooth,  // bilinear throughout
};
enum class Aspect : std::uint8_t {
    Tv,  // 4:3, as a monitor showed it: each pixel 1.2 times as tall as wide
    Square,  // square pixels, 16:10
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// How the picture may be sized.
struct Fit {
    Aspect aspect = Aspect::Tv;
    Filter filter = Filter::Sharp;
    bool integerScale = false;  // whole multiples of 320x240 (or 320x200) only
};

// The picture's place in a w x h output, centred. Sharp and smooth fill the
// largest rectangle of the aspect's shape that fits (1440x1080 on 1920x1080);
// nearest, or `integerScale`, keeps the largest whole multiple that fits, so
// that every source pixel covers the same number of output pixels. An output
// smaller than one multiple gets the largest rectangle of the shape.
Rect placePicture(int w, int h, const Fit& fit);

// With the view (a picture of viewW x viewH, enlarged by whole multiples
// only) beside the show's picture in a w x h output: the view at the largest
// scale that fits the height and a third of the width (at least 1), at the
// right and centred in height; below and centred across when the output is
// taller than wide (a phone held upright), fitting the width and a third of
// the height. The picture is placed by placePicture in what is left, with
// the same offset: 1440x1080 and a view of 480x960 on 1920x1080.
struct SideBySide {
    Rect picture;
    Rect view;
    int viewScale = 1;
    bool operator==(const SideBySide&) const = default;
};
SideBySide placeBeside(int w, int h, int viewW, int viewH, const Fit& fit);

// The window's size at `scale` with the view beside the picture: the
// picture's size at that scale, and the view at the largest whole scale its
// height holds (at least 1), to the right.
Rect windowBeside(int scale, Aspect aspect, int viewW, int viewH);

// The picture's size at `scale` times the shape of the aspect.
Rect pictureAtScale(int scale, Aspect aspect);

// The largest whole scale whose picture fits a w x h area (at least 1): the
// size a window opens at when none is asked for.
int largestScale(int w, int h, Aspect aspect);

// How a host with a stretch step of its own enlarges the picture to `place`:
// the CPU scales the 320x200 picture to cpuW x cpuH with cpuFilter, then the
// host stretches that to the place with `stretch` (none when cpuW x cpuH is
// already the place's size).
struct StretchPlan {
    enum class Stretch : std::uint8_t { None, Nearest, Linear };
    int cpuW = pc::Frame::kWidth, cpuH = pc::Frame::kHeight;
    Filter cpuFilter = Filter::Nearest;
    Stretch stretch = Stretch::None;
    bool operator==(const StretchPlan&) const = default;
};

// `hostStretches`: the host's stretch is cheap (a GPU, a compositor), so the
// CPU does as little as it can: nearest and smooth leave it all to the host;
// sharp enlarges by the whole multiple below the place and lets the host
// stretch the rest linearly, which blends only along the pixels' edges.
// Without it the CPU scales straight to the place and the host only copies.
StretchPlan planStretch(const Rect& place, Filter filter, bool hostStretches);

}  // namespace host

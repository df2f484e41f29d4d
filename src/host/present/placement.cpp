/*
 * Works out where the 320x200 frame goes in a window and how it is enlarged to fit. Everything is
 * stateless integer arithmetic: the aspect gives a shape, the shape and the window give a
 * rectangle, and planStretch splits the enlargement of such a rectangle between the CPU and the
 * host. Sizes are clamped to at least one pixel where a window is divided up, so a collapsed
 * window still yields a usable rectangle.
 */
#include "host/present/placement.h"

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

constexpr int kTvHeight = 240;  // 200 rows shown 1.2 times as tall

int shapeHeight(Aspect aspect) { return aspect == Aspect::Tv ? kTvHeight : pc::Frame::kHeight; }

bool wholeMultiples(const Fit& fit) { return fit.integerScale || fit.filter == Filter::Nearest; }

}  // namespace

Rect pictureAtScale(int scale, Aspect aspect) { return {0, 0, pc::Frame::kWidth * scale, shapeHeight(aspect) * scale}; }

// Never below 1, even when the window is smaller than the picture; placePicture does its own
// division because it must notice a result of 0 and shrink instead.
int largestScale(int w, int h, Aspect aspect) {
    return std::max(1, std::min(w / pc::Frame::kWidth, h / shapeHeight(aspect)));
}

Rect placePicture(int w, int h, const Fit& fit) {
    const int shapeH = shapeHeight(fit.aspect);
    w = std::max(w, 1);
    h = std::max(h, 1);
    Rect r;
    if (const int s = std::min(w / pc::Frame::kWidth, h / shapeH); s >= 1 && wholeMultiples(fit)) {
        r = pictureAtScale(s, fit.aspect);
    } else {
        // The widest of the shape that fits, in whole pixels: limited by the
        // width, or by the height with the width rounded down.
        const std::int64_t byHeight = static_cast<std::int64_t>(h) * pc::Frame::kWidth / shapeH;
        r.w = static_cast<int>(std::min<std::int64_t>(w, byHeight));
        // Adding half the divisor rounds to the nearest row: 500 wide in the square aspect is
        // 312.5 rows, taken as 313. The cap at h keeps that rounding inside the window.
        r.h = static_cast<int>(std::min<std::int64_t>(
            h, (static_cast<std::int64_t>(r.w) * shapeH + pc::Frame::kWidth / 2) / pc::Frame::kWidth));
        r.w = std::max(1, r.w);
        r.h = std::max(1, r.h);
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

SideBySide placeBeside(int w, int h, int viewW, int viewH, const Fit& fit) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    viewW = std::max(viewW, 1);
    viewH = std::max(viewH, 1);
    SideBySide s;
    const bool below = h > w;
    // The view gets the largest whole scale within a third of the longer side, but at least 1, so
    // in a small window it may take more than its third.
    s.viewScale =
        below ? std::max(1, std::min(w / viewW, h / 3 / viewH)) : std::max(1, std::min(h / viewH, w / 3 / viewW));
    const int vw = viewW * s.viewScale, vh = viewH * s.viewScale;
    if (below) {
        const int rest = std::max(1, h - vh);
        s.picture = placePicture(w, rest, fit);
        s.view = {(w - vw) / 2, rest, vw, vh};
    } else {
        const int rest = std::max(1, w - vw);
        s.picture = placePicture(rest, h, fit);
        s.view = {rest, (h - vh) / 2, vw, vh};
    }
    return s;
}

Rect windowBeside(int scale, Aspect aspect, int viewW, int viewH) {
    Rect r = pictureAtScale(scale, aspect);
    // The view grows in whole steps up to the picture's height: beside 960x720, a 200x300 view
    // doubles and the window becomes 1360x720.
    const int k = std::max(1, r.h / std::max(viewH, 1));
    r.w += viewW * k;
    r.h = std::max(r.h, viewH * k);
    return r;
}

StretchPlan planStretch(const Rect& place, Filter filter, bool hostStretches) {
    StretchPlan plan;
    const bool atSource = place.w == pc::Frame::kWidth && place.h == pc::Frame::kHeight;
    if (!hostStretches) {
        plan.cpuW = place.w;
        plan.cpuH = place.h;
        plan.cpuFilter = filter;
        return plan;
    }
    if (atSource) return plan;
    switch (filter) {
    case Filter::Nearest: plan.stretch = StretchPlan::Stretch::Nearest; break;
    case Filter::Smooth: plan.stretch = StretchPlan::Stretch::Linear; break;
    case Filter::Sharp:
        // The CPU enlarges by whole multiples, each axis on its own, and the host blends only the
        // remainder: 1440x1080 goes through 1280x1000, while 1600x1200 is exactly 5 by 6.
        plan.cpuW = pc::Frame::kWidth * std::max(1, place.w / pc::Frame::kWidth);
        plan.cpuH = pc::Frame::kHeight * std::max(1, place.h / pc::Frame::kHeight);
        if (plan.cpuW == place.w && plan.cpuH == place.h) {
            // A whole multiple both ways: the host's nearest stretch is the same picture, for less.
            plan.cpuW = pc::Frame::kWidth;
            plan.cpuH = pc::Frame::kHeight;
            plan.stretch = StretchPlan::Stretch::Nearest;
        } else {
            plan.stretch = StretchPlan::Stretch::Linear;
        }
        break;
    }
    return plan;
}

}  // namespace host

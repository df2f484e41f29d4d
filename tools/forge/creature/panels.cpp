// PanelPictures: three speech bubbles of 80 x 80, stored top row first, said
// during the last act. Each is a light grey balloon with a short exclaimed
// word in the stroke typeface and a tail that points at whoever says it. Colours are 0 (the background) and the bubble
// greys 80-94.
#include <array>
#include <string_view>

#include "assets/layout.h"
#include "core/canvas.h"
#include "core/font.h"
#include "core/forge.h"
#include "core/shaded.h"
#include "creature/animation_palette.h"

namespace forge {
namespace {

using namespace anim;

constexpr int kSize = int(assets::kPanelSide), kPanelBytes = int(assets::kPanelBytes),
              kPanels = int(assets::kPanelCount);
constexpr int kSupersample = 6;

// Where the script draws each bubble and who says it then (screen x 0-319,
// y 0-199): HI! at (80, -10), beside the creature, which stands at the top
// left (x 14-70, y 17-90); WOW! at (120, -10), the creature still there and
// the first candle between them (x 95-105, y 26-56), so the tail points down
// past the candle's foot at the creature's legs (its balloon a little
// narrower, so the tail is long enough to show where it aims); OOPS! at (120, 110), said
// by the machine beside it as the blocks drop (its body x 80-119, y
// 166-178), its tail pointing left at it. The first two are placed with
// their top rows above the screen (where they would wrap round to the
// bottom), so those rows stay 0.
struct Bubble {
    std::string_view word;
    Point centre;  // of the balloon
    Point tip;  // of the tail
    bool clearTop;
    double rx = 33;  // the balloon's half width; its half height is kRy
};
constexpr std::array<Bubble, kPanels> kBubbles{{
    // clang-format off
    {"HI!", {45, 40}, {5, 60}, true},
    {"WOW!", {50, 56}, {1.5, 71}, true, 28},
    {"OOPS!", {46, 54}, {1.5, 62}, false},
    // clang-format on
}};
constexpr int kEmptyRows = 16;

constexpr double kRy = 18.5;
constexpr double kOutline = 1.4;
constexpr double kTailHalfWidth = 7.5;

// The distance to a convex polygon, as the largest distance outside any of
// its edges: exact near the edges, which is all the outline needs. Each edge
// is measured from its side of the polygon's centre, so either winding works.
double convexDistance(Point p, std::initializer_list<Point> pts) {
    Point centre{0, 0};
    for (const Point& v : pts) centre = {centre.x + v.x / double(pts.size()), centre.y + v.y / double(pts.size())};
    double d = -1e9;
    const Point* v = pts.begin();
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = v[i], b = v[(i + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        const double side = ((centre.x - a.x) * ey - (centre.y - a.y) * ex) > 0 ? -1 : 1;
        d = std::max(d, side * ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
    }
    return d;
}

// The balloon with its tail: a wedge from inside the balloon, across its
// edge towards the tip, blended into the balloon.
double bubbleDistance(const Bubble& b, Point p) {
    const double balloon = ellipseDistance(p, b.centre, b.rx, kRy);
    const double dx = b.tip.x - b.centre.x, dy = b.tip.y - b.centre.y, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    // The wedge's base lies halfway out to the balloon's edge along the tail.
    const double reach = 0.5 / std::hypot(ux / b.rx, uy / kRy);
    const Point base{b.centre.x + ux * reach, b.centre.y + uy * reach};
    const Point side{-uy * kTailHalfWidth, ux * kTailHalfWidth};
    const double tail =
        convexDistance(p, {{base.x + side.x, base.y + side.y}, {base.x - side.x, base.y - side.y}, b.tip});
    return smoothUnion(balloon, tail, 3.0);
}

Ink8 bubbleInk(const Bubble& b, double x, double y) {
    const double d = bubbleDistance(b, {x, y});
    if (d >= 0) return {};
    if (d > -kOutline) return inkOf(shade(kBubbleKeys, 0.05));
    // Flat, as a cartoon balloon is, with a crescent of shade along its lower
    // edge and a bright rim inside the outline at the top.
    if (d > -kOutline - 0.8 && y < b.centre.y - 4) return inkOf(shade(kBubbleKeys, 1.0));
    const double shadeEdge = bubbleDistance(b, {x + 2, y + 3.5});
    return inkOf(shade(kBubbleKeys, shadeEdge > 0 ? 0.74 : 0.93));
}

std::vector<std::uint8_t> panel(const Bubble& b) {
    const auto palette = animationPalette();
    const std::vector<Shaded> bubble =
        render(kSize, kSize, kSupersample, [&](double x, double y) { return bubbleInk(b, x, y); });
    const std::string_view word = b.word;

    // The word, as large as fits the balloon, a little above its centre.
    TextStyle style;
    style.capHeight = 16;
    style.weight = 2.7;
    style.tracking = 1.5;
    const double room = 2 * b.rx - 16;
    const double width = textWidth(word, style);
    if (width > room) {
        const double k = room / width;
        style.capHeight *= k;
        style.weight = std::max(2.2, style.weight * k);
        style.tracking *= k;
    }
    Canvas text(kSize, kSize, kSupersample);
    drawTextCentred(text, word, b.centre.x, b.centre.y + style.capHeight / 2, style);
    const Rgb ink = shade(kBubbleKeys, 0.0);

    std::vector<std::uint8_t> px(kPanelBytes, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Shaded& s = bubble[std::size_t(y) * kSize + x];
            if (s.coverage < 0.3) continue;
            const Rgb c = mix(s.colour, ink, text.coverage(x, y));
            px[std::size_t(y) * kSize + x] = nearestEntry(palette.data(), kBubble.first, kBubble.last(), c);
        }
    }
    for (int x = 0; x < kSize; ++x) {
        require(bubble[x].coverage == 0 && bubble[std::size_t(kSize - 1) * kSize + x].coverage == 0 &&
                    bubble[std::size_t(x) * kSize].coverage == 0 &&
                    bubble[std::size_t(x) * kSize + kSize - 1].coverage == 0,
                "the bubble stays inside its panel");
        if (b.clearTop)
            require(bubble[std::size_t(kEmptyRows - 1) * kSize + x].coverage == 0,
                    "the bubble stays below the panel's top rows");
    }
    return px;
}

Bytes makePanelPictures() {
    Bytes out;
    for (const Bubble& b : kBubbles) {
        const auto px = panel(b);
        out.insert(out.end(), px.begin(), px.end());
    }
    return out;
}

Image previewPanelPictures(const Bytes& panels) {
    const auto palette = animationPalette();
    Image image(kPanels * (kSize + 4), kSize, 4);
    for (int i = 0; i < kPanels; ++i) {
        blitIndexed(image, i * (kSize + 4), 0, panels.data() + std::size_t(i) * kPanelBytes, kSize, kSize,
                    palette.data());
    }
    return image;
}

const Registration registration{"PanelPictures", makePanelPictures, previewPanelPictures};

}  // namespace
}  // namespace forge

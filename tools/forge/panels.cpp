// PanelPictures: three speech bubbles of 80 x 80, stored top row first, that
// the creature says during the last act. Each is a light grey balloon with a
// short exclaimed word in the stroke typeface and a tail that points down and
// to the left, where the figure stands. Colours are 0 (the background) and
// the bubble greys 80-94; the top 16 rows stay 0, since two of the panels are
// placed with their top rows above the screen.
#include <array>
#include <string_view>

#include "animation_palette.h"
#include "canvas.h"
#include "font.h"
#include "forge.h"
#include "shaded.h"

namespace forge {
namespace {

using namespace anim;

constexpr int kSize = 80, kPanelBytes = kSize * kSize, kPanels = 3;
constexpr int kEmptyRows = 16;
constexpr int kSupersample = 6;

constexpr std::array<std::string_view, kPanels> kWords = {"HI!", "WOW!", "OOPS!"};

constexpr Point kCentre{45, 40};
constexpr double kRx = 33, kRy = 18.5;
constexpr double kOutline = 1.4;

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

// The balloon with its tail: a wedge from under the balloon's left half down
// to a point near the picture's lower left corner, blended into the balloon.
double bubbleDistance(Point p) {
  const double balloon = ellipseDistance(p, kCentre, kRx, kRy);
  const double tail = convexDistance(p, {{24, 50}, {40, 55}, {9, 75}});
  return smoothUnion(balloon, tail, 3.0);
}

Ink8 bubbleInk(double x, double y) {
  const double d = bubbleDistance({x, y});
  if (d >= 0) return {};
  if (d > -kOutline) return inkOf(shade(kBubbleKeys, 0.05));
  // Flat, as a cartoon balloon is, with a crescent of shade along its lower
  // edge and a bright rim inside the outline at the top.
  if (d > -kOutline - 0.8 && y < kCentre.y - 4) return inkOf(shade(kBubbleKeys, 1.0));
  const double shadeEdge = smoothUnion(ellipseDistance({x, y}, {kCentre.x - 2, kCentre.y - 3.5}, kRx, kRy),
                                       convexDistance({x, y}, {{23, 47}, {39, 52}, {10, 71}}), 3.0);
  return inkOf(shade(kBubbleKeys, shadeEdge > 0 ? 0.74 : 0.93));
}

std::vector<std::uint8_t> panel(std::string_view word) {
  const auto palette = animationPalette();
  const std::vector<Shaded> bubble = render(kSize, kSize, kSupersample, bubbleInk);

  // The word, as large as fits the balloon, a little above its centre.
  TextStyle style;
  style.capHeight = 16;
  style.weight = 2.7;
  style.tracking = 1.5;
  const double room = 2 * kRx - 16;
  const double width = textWidth(word, style);
  if (width > room) {
    const double k = room / width;
    style.capHeight *= k;
    style.weight = std::max(2.2, style.weight * k);
    style.tracking *= k;
  }
  Canvas text(kSize, kSize, kSupersample);
  drawTextCentred(text, word, kCentre.x, kCentre.y + style.capHeight / 2, style);
  const Rgb ink = shade(kBubbleKeys, 0.0);

  std::vector<std::uint8_t> px(kPanelBytes, 0);
  for (int y = kEmptyRows; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Shaded& s = bubble[std::size_t(y) * kSize + x];
      if (s.coverage < 0.3) continue;
      const Rgb c = mix(s.colour, ink, text.coverage(x, y));
      px[std::size_t(y) * kSize + x] = nearestEntry(palette.data(), kBubble.first, kBubble.last(), c);
    }
  }
  for (int x = 0; x < kSize; ++x) require(bubble[std::size_t(kEmptyRows - 1) * kSize + x].coverage == 0,
                                          "the bubble stays below the panel's top rows");
  return px;
}

Bytes makePanelPictures() {
  Bytes out;
  for (std::string_view word : kWords) {
    const auto px = panel(word);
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

// FrameSet: the last act's figure, a round teal creature with a cream belly
// and two eyes on stalks, in 31 layers of 80 x 80 that the show stacks into
// poses: frames 0-6 the body (head, belly and eyes; the variants differ only
// in the eyes and their stalks, frame 2 has them shut), then six positions
// each of an arm on the left (7-12), a leg on the left (13-18), an arm on the
// right (19-24) and a leg on the right (25-30). Frames are stored bottom row
// first, as the compositor copies them upside down.
//
// The figure is modelled as a scene of signed-distance shapes lit from above
// the viewer, rendered supersampled in true colour and matched to the shading
// ramps of AnimationPalette. A limb frame is what the limb changes: the
// figure rendered with the body and that one limb, keeping only the pixels
// that differ from the body alone. Its shoulder or hip melts into the belly
// (the belly's outline gives way to a rounded joint), so laid over any body
// frame the limb joins it without a seam.
//
// The body is exactly symmetric about column 43, and the compositor's mirror
// sends column x to 86 - x, so a mirrored right limb is a left limb joined
// where the left limbs join. The layers leave their top row and their lowest
// two rows empty, since the walk moves the figure two rows a step and copies
// only its own rectangle, and no limb touches columns 0-10, which the mirror
// would carry into the next row.
#include <array>
#include <cmath>
#include <optional>

#include "assets/layout.h"
#include "core/forge.h"
#include "core/shaded.h"
#include "creature/animation_palette.h"

namespace forge {
namespace {

using namespace anim;

constexpr int kSize = int(assets::kFrameSide), kFrameBytes = int(assets::kFrameBytes),
              kFrames = int(assets::kFrameCount);
constexpr int kSupersample = 6;
constexpr int kMirror = int(assets::kMirrorColumns);  // column x mirrored: kMirror - x
constexpr double kAxis = kMirror / 2 + 0.5;  // the centre of column 43
constexpr double kOutlineWidth = 1.0;

// ---- Geometry, screen coordinates (y down), left side of the axis. -------

constexpr Point kTorso{kAxis, 50};
constexpr double kTorsoRadius = 18;
constexpr Point kHead{kAxis, 28};
constexpr double kHeadRx = 13.5, kHeadRy = 11;
constexpr Point kPatch{kAxis, 53.5};
constexpr double kPatchRx = 12.5, kPatchRy = 11.5;
constexpr Point kShoulder{29, 43};
constexpr Point kHip{35.5, 62};
constexpr double kArmRadius = 2.6, kHandRadius = 3.3;
constexpr double kLegRadius = 3.1, kFootRx = 4.8, kFootRy = 2.7;

Point mirrored(Point p) { return {2 * kAxis - p.x, p.y}; }

// How the eyes of one body variant sit, given for the left eye (the right
// one is its mirror image): eye centre, radius, the stalk's bend (a control
// point of its curve), where the pupil looks, and the lids.
enum class Lids { Open, Shut, Heavy };
struct EyeLook {
    Point centre;
    double radius;
    Point bend;
    Point pupil;  // offset from the eye's centre
    Lids lids;
};

constexpr Point kStalkBase{kAxis - 5, 19.5};

const std::array<EyeLook, 7> kLooks{{
    // clang-format off
    {{kAxis - 11, 9}, 5.5, {kAxis - 8, 14}, {0.6, 0.8}, Lids::Open},       // looking at the viewer
    {{kAxis - 10, 12}, 5.5, {kAxis - 7.5, 16}, {0.2, -2.3}, Lids::Open},   // stalks pulled in, looking up
    {{kAxis - 11, 9}, 5.5, {kAxis - 8, 14}, {0, 0}, Lids::Shut},           // eyes shut, content
    {{kAxis - 7.5, 9.5}, 5.2, {kAxis - 10, 14}, {2.4, 0.4}, Lids::Open},   // stalks crossed in, cross-eyed
    {{kAxis - 15, 10.5}, 5.3, {kAxis - 8, 11}, {-2.3, 0.2}, Lids::Open},   // stalks splayed, looking out
    {{kAxis - 12, 7.5}, 5.5, {kAxis - 6, 11}, {0.3, 2.4}, Lids::Open},     // stalks stretched, looking down
    {{kAxis - 15.5, 14.5}, 5.2, {kAxis - 11, 8}, {0.4, 1.3}, Lids::Heavy},  // drooping stalks, sleepy lids
    // clang-format on
}};

// A limb on the left side: the root (inside the belly), the joint, the end
// (wrist or ankle), and for a leg the tilt of its foot.
struct LimbPose {
    Point joint, end;
    double footTilt = 0;
};

// Arms on the left (frames 7-12) and the right (19-24, given as their mirror
// images on the left); legs the same (13-18, 25-30).
const std::array<LimbPose, 6> kLeftArms{{
    // clang-format off
    {{19, 50}, {25, 57.5}},     // hand on the hip
    {{23.5, 37}, {18, 30.5}},   // raised out
    {{23, 48.5}, {18.5, 54.5}}, // low and out
    {{22.3, 42.5}, {15.8, 43.3}},  // level
    {{25, 36}, {23.5, 28}},     // waving beside the head
    {{24, 49}, {22, 55.5}},     // hanging
    // clang-format on
}};
const std::array<LimbPose, 6> kRightArms{{
    // clang-format off
    {{22.5, 38.5}, {17, 33}},   // spread up
    {{22.5, 45.5}, {16.5, 49}}, // swung low
    {{24.5, 49.5}, {23, 56}},   // hanging
    {{21, 43}, {19.5, 35.5}},   // flexed
    {{25, 36.5}, {21.5, 29.5}}, // raised high
    {{22, 41}, {15.5, 39.5}},   // pointing
    // clang-format on
}};
const std::array<LimbPose, 6> kLeftLegs{{
    // clang-format off
    {{34, 68.5}, {33, 74.9}, 0},        // standing
    {{29.5, 67}, {31.5, 74.9}, 0},      // knee out
    {{29, 67}, {22.5, 69}, 0.45},      // kicked out
    {{37, 68.5}, {38.5, 74.9}, 0},      // tucked in
    {{30.5, 64}, {30, 68.5}, 0.2},     // lifted
    {{31.5, 68}, {28.5, 74.9}, 0},      // spread
    // clang-format on
}};
const std::array<LimbPose, 6> kRightLegs{{
    // clang-format off
    {{35, 68.5}, {34.5, 74.9}, 0},      // standing
    {{28.5, 65.5}, {21.5, 65}, 0.7},   // kicked high
    {{33, 68.8}, {31, 74.9}, 0},        // stretched
    {{33, 68}, {33.5, 74.9}, 0},        // easy
    {{30, 63.5}, {31.5, 68.5}, 0.1},     // lifted
    {{32, 68.5}, {29.5, 74.9}, 0},      // spread
    // clang-format on
}};

struct Limb {
    bool arm;
    Point root, joint, end;
    double footTilt;
    bool right;  // drawn on the right: the foot points the other way
};

Limb limbFor(bool arm, const LimbPose& pose, bool right) {
    Limb limb{arm, arm ? kShoulder : kHip, pose.joint, pose.end, pose.footTilt, right};
    if (right) {
        limb.root = mirrored(limb.root);
        limb.joint = mirrored(limb.joint);
        limb.end = mirrored(limb.end);
    }
    return limb;
}

// ---- Shading. -------------------------------------------------------------

struct Vec3 {
    double x, y, z;
};
Vec3 normalised(Vec3 v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? Vec3{v.x / n, v.y / n, v.z / n} : Vec3{0, 0, 1};
}
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Light from above and in front of the figure, straight on its axis, so the
// shading is as symmetric as the figure; a faint bounce from below.
const Vec3 kLight = normalised({0, -0.62, 0.78});
const Vec3 kBounce = normalised({0, 1, 0.35});
const Vec3 kHalf = normalised({0, -0.62, 1.78});

// The normal of an ellipsoid bulging out of the picture with semi-axes rx, ry
// (and (rx + ry) / 2 deep) at p.
Vec3 bulge(Point p, Point c, double rx, double ry) {
    double u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    const double r2 = u * u + v * v;
    if (r2 > 1) {
        const double r = std::sqrt(r2);
        u /= r;
        v /= r;
    }
    const double w = std::sqrt(std::max(0.0, 1 - u * u - v * v));
    return normalised({u / rx, v / ry, w / ((rx + ry) / 2)});
}

// The normal of a tube of radius r around the segment ab.
Vec3 tube(Point p, Point a, Point b, double r) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    return bulge(p, {a.x + t * dx, a.y + t * dy}, r, r);
}

// Light on a surface of normal n: 0 dark to 1 brightest, with a highlight.
double lighting(Vec3 n, double gloss) {
    const double diffuse = std::max(0.0, dot(n, kLight));
    const double bounce = std::max(0.0, dot(n, kBounce));
    const double highlight = std::pow(std::max(0.0, dot(n, kHalf)), 24) * gloss;
    return 0.1 + 0.72 * diffuse + 0.14 * bounce + highlight;
}

// One shaded part: its distance and normal at the sample.
struct Part {
    double d;
    Vec3 n;
};

// The normal where several parts meet: the nearest parts' normals blended,
// so a joint shades smoothly from one into the other.
Vec3 blendNormals(std::initializer_list<Part> parts) {
    double nearest = 1e9;
    for (const Part& p : parts) nearest = std::min(nearest, p.d);
    Vec3 sum{0, 0, 0};
    for (const Part& p : parts) {
        const double w = std::max(0.0, 1 - (p.d - nearest) / 2.5);
        sum = {sum.x + w * w * p.n.x, sum.y + w * w * p.n.y, sum.z + w * w * p.n.z};
    }
    return normalised(sum);
}

Rgb outlineColour(double t = 0.35) { return shade(kOutlineKeys, t); }

// ---- The scene. -------------------------------------------------------------

// A stalk: a quadratic curve from the head to the eye, as short segments.
struct Stalk {
    std::array<Point, 9> pts;
};
Stalk stalkFor(Point base, Point bend, Point eye) {
    Stalk s;
    for (int i = 0; i < 9; ++i) {
        const double t = i / 8.0, u = 1 - t;
        s.pts[std::size_t(i)] = {u * u * base.x + 2 * u * t * bend.x + t * t * eye.x,
                                 u * u * base.y + 2 * u * t * bend.y + t * t * eye.y};
    }
    return s;
}
constexpr double kStalkRadius = 1.5;

struct Figure {
    EyeLook eyes[2];  // left, right
    Stalk stalks[2];
    std::optional<Limb> limb;
};

Figure figureFor(int variant, std::optional<Limb> limb) {
    Figure f;
    const EyeLook& look = kLooks[std::size_t(variant)];
    f.eyes[0] = look;
    f.eyes[1] = {mirrored(look.centre), look.radius, mirrored(look.bend), {-look.pupil.x, look.pupil.y}, look.lids};
    f.stalks[0] = stalkFor(kStalkBase, look.bend, look.centre);
    f.stalks[1] = stalkFor(mirrored(kStalkBase), mirrored(look.bend), mirrored(look.centre));
    f.limb = limb;
    return f;
}

struct StalkHit {
    double d;
    Point a, b;
};
StalkHit stalkDistance(Point p, const Stalk& s) {
    StalkHit best{1e9, s.pts[0], s.pts[1]};
    for (std::size_t i = 1; i < s.pts.size(); ++i) {
        const double d = capsuleDistance(p, s.pts[i - 1], s.pts[i], kStalkRadius);
        if (d < best.d) best = {d, s.pts[i - 1], s.pts[i]};
    }
    return best;
}

// The limb's shape: upper part, lower part and hand or foot, with its normal.
Part limbPart(Point p, const Limb& l) {
    const double r = l.arm ? kArmRadius : kLegRadius;
    const double d1 = capsuleDistance(p, l.root, l.joint, r);
    const double d2 = capsuleDistance(p, l.joint, l.end, r * 0.92);
    double d, dEnd;
    Vec3 nEnd;
    if (l.arm) {
        // A round hand with a thumb on its upper side (or, on an arm that hangs
        // straight, on the side towards the body).
        const double fx = l.end.x - l.joint.x, fy = l.end.y - l.joint.y, fl = std::hypot(fx, fy);
        const double ux = fx / fl, uy = fy / fl;
        double px = uy, py = -ux;
        if (std::abs(py) < 0.2 ? px * (kAxis - l.end.x) < 0 : py > 0) px = -px, py = -py;
        const Point thumb{l.end.x + 0.6 * ux + 2.5 * px, l.end.y + 0.6 * uy + 2.5 * py};
        const double dHand = circleDistance(p, l.end, kHandRadius), dThumb = circleDistance(p, thumb, 1.4);
        dEnd = smoothUnion(dHand, dThumb, 0.8);
        nEnd = blendNormals({{dHand, bulge(p, l.end, kHandRadius, kHandRadius)}, {dThumb, bulge(p, thumb, 1.4, 1.4)}});
    } else {
        // The foot points outwards, its toe raised by footTilt.
        const double side = l.right ? 1 : -1;
        const double a = -side * l.footTilt;
        const double ca = std::cos(a), sa = std::sin(a);
        const Point c{l.end.x + side * 2.2 * ca - 0.4 * sa, l.end.y + side * 2.2 * sa + 0.4 * ca};
        const Point q{c.x + (p.x - c.x) * ca + (p.y - c.y) * sa, c.y - (p.x - c.x) * sa + (p.y - c.y) * ca};
        dEnd = ellipseDistance(q, c, kFootRx, kFootRy);
        nEnd = bulge(q, c, kFootRx, kFootRy);
    }
    d = smoothUnion(std::min(d1, d2), dEnd, 1.2);
    const Vec3 n =
        blendNormals({{d1, tube(p, l.root, l.joint, r)}, {d2, tube(p, l.joint, l.end, r * 0.92)}, {dEnd, nEnd}});
    return {d, n};
}

// How strongly the limb melts into the belly at p: fully around its root,
// not at all beyond a few pixels from it.
double jointWeight(Point p, const Limb& l) {
    return 1 - smoothstep(5.0, 9.0, std::hypot(p.x - l.root.x, p.y - l.root.y));
}

Ink8 skinInk(Vec3 n, double gloss = 0.35) { return inkOf(shade(kSkinKeys, lighting(n, gloss))); }

Ink8 eyeInk(Point p, const EyeLook& e) {
    const double d = circleDistance(p, e.centre, e.radius);
    if (d > -kOutlineWidth) return inkOf(outlineColour());
    const Vec3 n = bulge(p, e.centre, e.radius, e.radius);
    const double light = lighting(n, 0.6);
    const double dy = p.y - e.centre.y, dx = p.x - e.centre.x;
    if (e.lids == Lids::Shut) {
        // A lid over the whole eye, with a curve of lashes across it.
        const double curve = e.centre.y - 0.2 + 0.085 * dx * dx;
        if (std::abs(p.y - curve) < 0.55 && std::abs(dx) < e.radius - 1.2) return inkOf(outlineColour(0.2));
        return skinInk(n);
    }
    if (e.lids == Lids::Heavy) {
        const double edge = e.centre.y - e.radius * 0.1 + 0.03 * dx * dx;
        if (dy < edge - e.centre.y - 0.7) return skinInk(n);
        if (p.y < edge + 0.15) return inkOf(outlineColour(0.2));
    }
    const Point pupil{e.centre.x + e.pupil.x, e.centre.y + e.pupil.y};
    const double pd = std::hypot(p.x - pupil.x, p.y - pupil.y);
    if (pd < 2.4) {
        if (std::hypot(p.x - pupil.x, p.y - (pupil.y - 1.0)) < 0.8) return inkOf({255, 255, 255});
        return inkOf(shade(kPupilKeys, 0.15 + 0.6 * light));
    }
    return inkOf(shade(kEyeWhiteKeys, 0.2 + 0.85 * light));
}

// The open grin on the head: a wide mouth with a tongue and two teeth.
std::optional<Ink8> mouthInk(Point p) {
    const Point c{kAxis, 29.8};
    const double dx = p.x - kAxis;
    const double top = 30.2 - 0.03 * dx * dx;
    const double d = std::max(ellipseDistance(p, c, 8, 5.8), top - p.y);
    if (d > 0) return std::nullopt;
    if (d > -0.9) return inkOf(outlineColour(0.3));
    // Teeth below the upper lip.
    if (p.y < top + 2.2 && std::abs(std::abs(dx) - 2.0) < 1.0) return inkOf(shade(kEyeWhiteKeys, 0.85));
    const double tongue = circleDistance(p, {kAxis, 36.3}, 4.2);
    if (tongue < 0) {
        if (tongue > -0.5) return inkOf(shade(kMouthKeys, 0.45));
        return inkOf(shade(kMouthKeys, 0.6 + 0.5 * std::clamp((36.3 - p.y) / 4.2 + 0.3, 0.0, 1.0) * 0.6));
    }
    return inkOf(shade(kMouthKeys, 0.05 + 0.25 * std::clamp((p.y - top) / 4, 0.0, 1.0)));
}

Ink8 figureInk(const Figure& f, double x, double y) {
    const Point p{x, y};
    // The skin parts of the body.
    const double dTorso = circleDistance(p, kTorso, kTorsoRadius);
    const double dHead = ellipseDistance(p, kHead, kHeadRx, kHeadRy);
    const StalkHit sl = stalkDistance(p, f.stalks[0]), sr = stalkDistance(p, f.stalks[1]);
    double body = smoothUnion(dTorso, dHead, 6);
    body = smoothUnion(body, std::min(sl.d, sr.d), 2.5);

    // The limb fillets into the belly near its root.
    double skin = body;
    std::optional<Part> limb;
    double joint = 0;
    if (f.limb) {
        limb = limbPart(p, *f.limb);
        joint = jointWeight(p, *f.limb);
        skin = smoothUnion(body, limb->d, 3.5 * joint);
    }

    // A limb away from its root lies in front of everything else.
    if (limb && limb->d < 0 && joint < 0.5) {
        if (limb->d > -kOutlineWidth) return inkOf(outlineColour());
        return skinInk(limb->n);
    }
    for (const EyeLook& e : f.eyes) {
        if (circleDistance(p, e.centre, e.radius) < 0) return eyeInk(p, e);
    }
    if (skin >= 0) return {};
    if (skin > -kOutlineWidth) return inkOf(outlineColour());
    if (auto mouth = mouthInk(p)) return *mouth;

    Vec3 n = blendNormals({{dTorso, bulge(p, kTorso, kTorsoRadius, kTorsoRadius)},
                           // clang-format off
                         {dHead, bulge(p, kHead, kHeadRx, kHeadRy)},
                         {sl.d, tube(p, sl.a, sl.b, kStalkRadius)},
                         {sr.d, tube(p, sr.a, sr.b, kStalkRadius)},
                           // clang-format on
                           {limb ? limb->d : 1e9, limb ? limb->n : Vec3{0, 0, 1}}});
    const double light = lighting(n, 0.35);
    // The belly patch, on the front of the belly only.
    const double patch = ellipseDistance(p, kPatch, kPatchRx, kPatchRy);
    const bool onBelly = dTorso < 0 && dHead > 1.5;
    if (onBelly && patch < 0.35) {
        if (patch > -0.35) return inkOf(shade(kSkinKeys, light - 0.15));
        return inkOf(shade(kBellyKeys, light + 0.05));
    }
    // A shadow where the head sits on the belly.
    if (dTorso < 0 && dHead > 0 && dHead < 1.6 && p.y > kHead.y) return inkOf(shade(kSkinKeys, light - 0.22));
    return inkOf(shade(kSkinKeys, light));
}

// ---- Frames. ----------------------------------------------------------------

using Pixels = std::vector<std::uint8_t>;  // 80 x 80, rows top first

Pixels renderFigure(const Figure& f) {
    const auto palette = animationPalette();
    const auto shaded = render(kSize, kSize, kSupersample, [&](double x, double y) { return figureInk(f, x, y); });
    return toIndices(shaded, palette.data(), kFigure.first, kFigure.last(), 0.3, 0);
}

// Makes a picture exactly symmetric about column 43 from its left half.
void mirrorLeftHalf(Pixels& px) {
    for (int y = 0; y < kSize; ++y) {
        for (int x = kMirror / 2 + 1; x < kSize; ++x)
            px[std::size_t(y) * kSize + x] = px[std::size_t(y) * kSize + kMirror - x];
    }
}

Pixels bodyFrame(int variant) {
    Pixels px = renderFigure(figureFor(variant, std::nullopt));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < 7; ++x) require(px[std::size_t(y) * kSize + x] == 0, "the body stays clear of columns 0-6");
    }
    mirrorLeftHalf(px);
    return px;
}

Pixels limbFrame(const Limb& limb, const Pixels& plainBody) {
    const Pixels with = renderFigure(figureFor(0, limb));
    Pixels px(with.size(), 0);
    for (std::size_t i = 0; i < px.size(); ++i) {
        if (with[i] != plainBody[i]) {
            require(with[i] != 0, "a limb never uncovers the body");
            px[i] = with[i];
        }
    }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < 11; ++x) require(px[std::size_t(y) * kSize + x] == 0, "limbs stay clear of columns 0-10");
    }
    return px;
}

std::array<Pixels, kFrames> frames() {
    std::array<Pixels, kFrames> out;
    for (int v = 0; v < 7; ++v) out[std::size_t(v)] = bodyFrame(v);
    const Pixels plain = renderFigure(figureFor(0, std::nullopt));
    for (int i = 0; i < 6; ++i) {
        out[std::size_t(7 + i)] = limbFrame(limbFor(true, kLeftArms[std::size_t(i)], false), plain);
        out[std::size_t(13 + i)] = limbFrame(limbFor(false, kLeftLegs[std::size_t(i)], false), plain);
        out[std::size_t(19 + i)] = limbFrame(limbFor(true, kRightArms[std::size_t(i)], true), plain);
        out[std::size_t(25 + i)] = limbFrame(limbFor(false, kRightLegs[std::size_t(i)], true), plain);
    }
    for (const Pixels& px : out) {
        for (int x = 0; x < kSize; ++x) {
            require(px[std::size_t(x)] == 0, "every frame leaves its top row empty");
            require(px[std::size_t(78) * kSize + x] == 0 && px[std::size_t(79) * kSize + x] == 0,
                    "every frame leaves its lowest two rows empty");
        }
    }
    return out;
}

Bytes makeFrameSet() {
    Bytes set;
    set.reserve(std::size_t(kFrames) * kFrameBytes);
    for (const Pixels& px : frames()) {
        for (int row = kSize - 1; row >= 0; --row) {
            set.insert(set.end(), px.begin() + row * kSize, px.begin() + (row + 1) * kSize);
        }
    }
    return set;
}

// ---- Review sheet. ------------------------------------------------------------

// Stacks a pose the way the show's compositor does, from the stored frames:
// the body copied whole, then each overlay's non-zero pixels, mirrored ones
// sent from column x to 86 - x. Returns the picture top row first.
Pixels compose(const Bytes& set, int body, std::initializer_list<int> overlays) {
    std::vector<std::uint8_t> buffer(std::size_t(kFrameBytes) + kSize, 0);
    std::copy_n(set.begin() + std::ptrdiff_t(body) * kFrameBytes, kFrameBytes, buffer.begin());
    for (int ref : overlays) {
        const bool mirror = ref < 0;
        const int frame = mirror ? -ref - 1 : ref;
        const std::uint8_t* src = set.data() + std::size_t(frame) * kFrameBytes;
        for (int i = 0; i < kFrameBytes; ++i) {
            if (src[i] == 0) continue;
            const int r = i / kSize, x = i % kSize;
            buffer[std::size_t(mirror ? kSize * r + kMirror - x : i)] = src[i];
        }
    }
    Pixels out(kFrameBytes);
    for (int row = 0; row < kSize; ++row) {
        std::copy_n(buffer.begin() + (kSize - 1 - row) * kSize, kSize, out.begin() + row * kSize);
    }
    return out;
}

// m(n): a mirrored reference to frame n, as compose() takes it.
constexpr int m(int n) { return -n - 1; }

Image previewFrameSet(const Bytes& set) {
    const auto palette = animationPalette();
    const int cell = kSize + 4;
    Image image(8 * cell, 6 * cell, 3);
    for (int f = 0; f < kFrames; ++f) {
        Pixels px(kFrameBytes);
        for (int row = 0; row < kSize; ++row) {
            std::copy_n(set.begin() + f * kFrameBytes + (kSize - 1 - row) * kSize, kSize, px.begin() + row * kSize);
        }
        blitIndexed(image, (f % 8) * cell, (f / 8) * cell, px.data(), kSize, kSize, palette.data());
    }
    // The script's poses and the first random ones, as the show stacks them.
    const Pixels poses[] = {
        // clang-format off
      compose(set, 0, {m(19), 18, 19, m(18)}),   compose(set, 5, {m(19), 17, m(9), 30}),
      compose(set, 4, {m(20), 18, m(10), m(13)}), compose(set, 6, {12, m(27), m(8), 29}),
      compose(set, 1, {m(20), 18, m(10), 28}),    compose(set, 3, {7, 21, m(26), m(18)}),
      compose(set, 3, {m(19), 20, 18, 26}),       compose(set, 3, {m(19), m(12), m(25), m(18)}),
      compose(set, 2, {11, 22, 16, 29}),          compose(set, 6, {10, 24, 15, 26}),
      compose(set, 1, {8, 23, 14, 27}),           compose(set, 0, {m(21), m(9), m(28), m(16)}),
        // clang-format on
    };
    int i = 0;
    for (const Pixels& px : poses) {
        blitIndexed(image, (i % 6) * cell, 4 * cell + (i / 6) * cell, px.data(), kSize, kSize, palette.data());
        ++i;
    }
    return image;
}

const Registration registration{"FrameSet", makeFrameSet, previewFrameSet};

}  // namespace
}  // namespace forge

// UI icons, 128 x 128: chunky shapes with the shared ink outline and a soft drop shadow. Things with a
// colour of their own (coin, star, lock, gift, car, helicopter, crown, skull, video badge, sort bars) are
// drawn in colour; the control glyphs (settings, sound, vibration, close, shuffle) are white, so they sit
// on any button colour, with their "off" marks in red.
#include "app/Art/ArtParts.h"
#include "app/Art/SpriteArt.h"

namespace Art::Parts {

namespace {

// Angles are in radians and y grows downward, so a start angle of -Pi / 2 puts the first point of
// a star at the top, and an arc from Pi to 2 Pi is the upper half of a circle.
constexpr float Pi = 3.14159265f;
constexpr Color White = Hex(0xFFFFFF);
constexpr Color GlyphShade = Hex(0xDCE2EE);  // the lower part of white glyphs
constexpr Color OffRed = Hex(0xFF4F5E);
constexpr Color Gold = Hex(0xFFD23F);
constexpr Color GoldDeep = Hex(0xF29D12);

// A rounded triangular arrow head with its point at `tip`, pointing along `direction`.
Sd::Polygon ArrowHead(Vec2 tip, Vec2 direction, float length, float halfWidth) {
    // `direction` may have any length except zero, since normalising a zero vector gives NaN
    // corners. `n` is `d` turned by a quarter circle, so the half width can be laid off to both
    // sides.
    const Vec2 d = glm::normalize(direction), n{-d.y, d.x};
    const float round = 3.f;
    // The triangle starts 2 x 3 = 6 px short of `tip`, which leaves room for the rounding. With
    // tip (110, 90), direction (1, 0), length 22 and half width 17, the corners are (104, 90),
    // (82, 107) and (82, 73).
    const Vec2 t = tip - d * round * 2.f;
    return Sd::Polygon{{t, t - d * length + n * halfWidth, t - d * length - n * halfWidth}, round};
}

// The stops are rows of the canvas, not bounds of the shape, so every glyph painted with this
// darkens at the same height, and separately inked parts of one icon still match.
Linear GlyphPaint() { return Vertical(30.f, 104.f, White, GlyphShade); }

std::shared_ptr<Engine::Image> Coin() {
    Canvas c(IconSize, IconSize);
    const Vec2 centre{64.f, 58.f};
    const auto face = Sd::Circle(centre, 48.f);
    // The same circle 8 px lower: once the face is painted on top, only a crescent of it shows
    // below, which reads as the thickness of the coin.
    const auto edge = Sd::Circle(centre + Vec2{0.f, 8.f}, 48.f);
    // Outlining the union keeps ink from running between face and edge.
    const auto whole = Sd::Union(face, edge);
    DropShadow(c, whole);
    Inked(c, whole, Hex(0xD9820B));
    c.Fill(face, Vertical(12.f, 106.f, Hex(0xFFE676), GoldDeep));
    c.Fill(Sd::Stroke(Sd::Circle(centre, 37.f), 4.f), Hex(0xE8950F, 0.8f));
    const auto star = Sd::Star(centre + Vec2{0.f, 2.f}, 24.f, 11.f, 5, -Pi / 2.f, 2.5f);
    // A dark copy, moved right and down, has to come before the star so that just a sliver stays
    // visible and the star looks raised.
    c.Fill(Sd::Move(star, Vec2{1.5f, 2.5f}), Hex(0xC9760A));
    c.Fill(star, Vertical(34.f, 84.f, Hex(0xFFF3B0), Hex(0xFFC43A)));
    // Clipped to `face` rather than `whole`, so the highlight never spills onto the darker edge.
    Gloss(c, face, centre + Vec2{-22.f, -24.f}, 34.f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> BigStar() {
    Canvas c(IconSize, IconSize);
    const auto star = Sd::Star({64.f, 64.f}, 52.f, 26.f, 5, -Pi / 2.f, 6.f);
    DropShadow(c, star);
    Inked(c, star, Vertical(12.f, 112.f, Hex(0xFFE766), Hex(0xFFA91F)));
    // Same 2:1 ratio of radii as the big star and 2 px lower; at 45 % opacity the gradient beneath
    // still shows through.
    c.Fill(Sd::Star({64.f, 66.f}, 29.f, 14.5f, 5, -Pi / 2.f, 3.f), Hex(0xFFF4B8, 0.45f));
    Gloss(c, star, {44.f, 44.f}, 30.f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Close() {
    Canvas c(IconSize, IconSize);
    // Both strokes are joined before inking; inked one after the other, the second outline would
    // cut across the first stroke. With radius 13 the cross spans 23 to 105, and 18 to 110 with
    // its outline.
    const auto cross =
        Sd::Union(Sd::Capsule({36.f, 36.f}, {92.f, 92.f}, 13.f), Sd::Capsule({92.f, 36.f}, {36.f, 92.f}, 13.f));
    DropShadow(c, cross);
    Inked(c, cross, GlyphPaint());
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Gear() {
    Canvas c(IconSize, IconSize);
    const Vec2 centre{64.f, 62.f};
    // Eight teeth by folding the plane into one sector around the wheel and drawing a single tooth there.
    const auto tooth = Sd::Box({42.f, 0.f}, {9.f, 9.5f}, 3.5f);
    // Works in polar form: the angle is moved by whole sectors of 45 degrees into -22.5 to 22.5,
    // then the point is rebuilt and measured against the one tooth on the x axis. At 100 degrees,
    // round(100 / 45) = 2, so it is tested at 10 degrees. The tooth is symmetric about that axis,
    // so distances agree where two sectors meet. Captures are by value, so the lambda stays valid
    // when copied into other shapes.
    const auto teeth = [=](Vec2 p) {
        const Vec2 q = p - centre;
        const float sector = Pi / 4.f;
        const float a = std::atan2(q.y, q.x);
        const float folded = a - sector * std::round(a / sector);
        return tooth(glm::length(q) * Vec2{std::cos(folded), std::sin(folded)});
    };
    // The tooth covers radii 33 to 51 and the wheel ends at 35, so they overlap by 2 px and the
    // smooth union rounds the joint. The hole is cut last, which keeps the blend from affecting
    // its edge.
    const auto gear = Sd::Subtract(Sd::SmoothUnion(Sd::Circle(centre, 35.f), teeth, 6.f), Sd::Circle(centre, 15.f));
    DropShadow(c, gear);
    Inked(c, gear, GlyphPaint());
    // Radius 25 lies halfway between the hole (15) and the wheel's rim (35).
    c.Fill(Sd::Stroke(Sd::Circle(centre, 25.f), 3.f), WithAlpha(GlyphShade, 0.9f));
    return c.ToImage();
}

// `at` is the middle of the flat back edge. The first 18 px are a block 28 px tall, then the cone
// flares to 72 px at x + 42; the rounding of 5 is the same for both sound icons.
auto Speaker(Vec2 at) {
    return Sd::Polygon{{at + Vec2{0.f, -14.f}, at + Vec2{18.f, -14.f}, at + Vec2{42.f, -36.f}, at + Vec2{42.f, 36.f},
                        at + Vec2{18.f, 14.f}, at + Vec2{0.f, 14.f}},
                       5.f};
}

std::shared_ptr<Engine::Image> Sound(bool on) {
    Canvas c(IconSize, IconSize);
    // With sound on, the cone ends at 16 + 42 = 58, which is the x of the centre of the waves;
    // move one and the other must follow.
    const auto speaker = Speaker({on ? 16.f : 20.f, 64.f});
    if (on) {
        const auto waves =
            Sd::Union(Sd::Arc({58.f, 64.f}, 24.f, 5.f, -0.75f, 0.75f), Sd::Arc({58.f, 64.f}, 44.f, 5.f, -0.7f, 0.7f));
        // Speaker and waves share a paint, so they can be inked as one shape.
        const auto all = Sd::Union(speaker, waves);
        DropShadow(c, all);
        Inked(c, all, GlyphPaint());
    } else {
        const auto cross =
            Sd::Union(Sd::Capsule({80.f, 50.f}, {108.f, 78.f}, 6.f), Sd::Capsule({108.f, 50.f}, {80.f, 78.f}, 6.f));
        // One shadow for both parts, laid before either is inked; a separate shadow for the cross
        // could darken the speaker.
        DropShadow(c, Sd::Union(speaker, cross));
        Inked(c, speaker, GlyphPaint());
        Inked(c, cross, OffRed);
    }
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Vibrate(bool on) {
    Canvas c(IconSize, IconSize);
    const Vec2 centre{64.f, 64.f};
    const auto phone = Sd::Box(centre, {22.f, 38.f}, 9.f);
    if (on) {
        // Two arcs on each side, centred on angle Pi (left) and 0 (right). The left range runs
        // past Pi instead of wrapping to negative angles, so its start stays below its end.
        const auto waves = Sd::Union(
            Sd::Arc(centre, 36.f, 4.5f, Pi - 0.45f, Pi + 0.45f), Sd::Arc(centre, 50.f, 4.5f, Pi - 0.35f, Pi + 0.35f),
            Sd::Arc(centre, 36.f, 4.5f, -0.45f, 0.45f), Sd::Arc(centre, 50.f, 4.5f, -0.35f, 0.35f));
        DropShadow(c, Sd::Union(phone, waves));
        Inked(c, waves, GlyphPaint());
    } else {
        DropShadow(c, phone);
    }
    // Shared by both states and drawn after the waves, so the phone's outline lies on top of them.
    Inked(c, phone, GlyphPaint());
    c.Fill(Sd::Box(centre + Vec2{0.f, -4.f}, {14.f, 25.f}, 4.f), Vertical(35.f, 90.f, Hex(0x8FD8FF), Hex(0x5BB2F2)));
    c.Fill(Sd::Circle(centre + Vec2{0.f, 29.f}, 3.5f), Ink);
    if (!on) {
        // Comes last so that it crosses the screen and the button too. It is not part of the
        // shadow above.
        const auto slash = Sd::Capsule({30.f, 100.f}, {98.f, 28.f}, 6.f);
        Inked(c, slash, OffRed);
    }
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Sort() {
    Canvas c(IconSize, IconSize);
    const std::array<Color, 3> colors{Hex(0x38D1E0), Hex(0xFAD633), Hex(0xF780B8)};
    const std::array<float, 3> heights{30.f, 52.f, 76.f};
    // The first pass lays all the shadows and the second inks the bars. In a single pass the
    // shadow of each bar would fall on the finished bar to its left.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < 3; ++i) {
            const float x = 32.f + 32.f * static_cast<float>(i), h = heights[i];
            // Each bar stands on y = 108 and grows upward: for h = 76 the centre is 70 and the
            // half height 38, giving 32 to 108. Bars are 24 px wide and 32 px apart, so the 5 px
            // outlines meet in the 8 px gaps.
            const auto bar = Sd::Box({x, 108.f - h * 0.5f}, {12.f, h * 0.5f}, 6.f);
            if (pass == 0) {
                DropShadow(c, bar);
                continue;
            }
            Inked(c, bar, Vertical(108.f - h, 108.f, Mix(colors[i], White, 0.25f), colors[i]));
            c.Fill(Sd::Box({x - 4.f, 108.f - h * 0.5f}, {3.f, h * 0.5f - 6.f}, 3.f), WithAlpha(White, 0.4f));
        }
    }
    // A rising arrow over the bars: smallest to largest.
    const Vec2 from{20.f, 58.f}, tip{70.f, 20.f};
    // The shaft stops 10 px before the tip, at about (62, 26), so its round end stays hidden under
    // the head instead of blunting the point.
    const auto arrow = Sd::Union(Sd::Capsule(from, tip - 10.f * glm::normalize(tip - from), 4.5f),
                                 ArrowHead(tip, tip - from, 17.f, 11.f));
    Inked(c, arrow, White, 4.f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Shuffle() {
    Canvas c(IconSize, IconSize);
    const auto head = [](Vec2 tip) { return ArrowHead(tip, {1.f, 0.f}, 22.f, 17.f); };
    // The curve ends at x = 90 while the back of the head is at 82, so the two overlap and leave
    // no seam.
    const auto down = Sd::Union(Sd::Polyline{Sd::Bezier({18.f, 40.f}, {54.f, 40.f}, {60.f, 90.f}, {90.f, 90.f}), 7.f},
                                head({110.f, 90.f}));
    const auto up = Sd::Union(Sd::Polyline{Sd::Bezier({18.f, 90.f}, {54.f, 90.f}, {60.f, 40.f}, {90.f, 40.f}), 7.f},
                              head({110.f, 40.f}));
    DropShadow(c, Sd::Union(down, up));
    // The arrows are inked separately, and the order matters: the outline of `down` cuts through
    // `up` where they cross, so one seems to pass over the other. Inked as a union they would melt
    // into a single blot.
    Inked(c, up, GlyphPaint());
    Inked(c, down, GlyphPaint());
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Helicopter() {
    Canvas c(IconSize, IconSize);
    const auto body = Sd::Ellipse({62.f, 72.f}, {36.f, 27.f});
    const auto tail = Sd::Capsule({36.f, 70.f}, {19.f, 58.f}, 7.f);
    const auto fin = Sd::Turn(Sd::Ellipse({19.f, 54.f}, {6.f, 13.f}), {19.f, 54.f}, -0.3f);
    const auto skids =
        Sd::Union(Sd::Capsule({34.f, 108.f}, {92.f, 108.f}, 4.5f), Sd::Capsule({48.f, 96.f}, {46.f, 108.f}, 3.5f),
                  Sd::Capsule({78.f, 96.f}, {80.f, 108.f}, 3.5f));
    const auto mast = Sd::Capsule({62.f, 46.f}, {62.f, 32.f}, 4.5f);
    const auto blade = Sd::Capsule({18.f, 28.f}, {108.f, 28.f}, 5.f);
    // The parts below are inked from back to front, so a single shadow of the whole outline has to
    // be down first.
    DropShadow(c, Sd::Union(body, tail, fin, skids, mast, blade));
    Inked(c, skids, Hex(0x8A94A6));
    // Inked before the body, whose outline then covers the root of the tail.
    Inked(c, Sd::Union(tail, fin), Vertical(44.f, 80.f, Hex(0xFF8A55), Hex(0xE8452E)));
    Inked(c, body, Vertical(45.f, 99.f, Hex(0xFF8A55), Hex(0xE8452E)));
    // Clipped to the body shrunk by 6 px. The ink rim added next takes 3 px of that, so a strip of
    // body colour remains between the window's rim and the body's edge.
    const auto window = Sd::Intersect(Sd::Ellipse({76.f, 64.f}, {19.f, 16.f}), Sd::Grow(body, -6.f));
    c.Fill(Sd::Grow(window, 3.f), Ink);
    c.Fill(window, Vertical(48.f, 80.f, Hex(0xD4F4FF), Hex(0x7ACFF5)));
    Gloss(c, body, {44.f, 58.f}, 24.f, 0.5f);
    // The rotor goes on after the body and its gloss: mast, then blade, then the hub that hides
    // their joint.
    Inked(c, mast, Hex(0x8A94A6));
    Inked(c, blade, Vertical(23.f, 33.f, Hex(0xF2F5FA), Hex(0xB8C2D2)));
    Inked(c, Sd::Circle({62.f, 28.f}, 6.f), Hex(0xFFD23F), 4.f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> AdBadge() {
    Canvas c(IconSize, IconSize);
    const auto badge = Sd::Box({64.f, 64.f}, {50.f, 38.f}, 14.f);
    DropShadow(c, badge);
    Inked(c, badge, Vertical(26.f, 102.f, Hex(0x6BE58A), Hex(0x1FAE55)));
    // Applied before the triangle, which therefore stays plain white.
    Gloss(c, badge, {40.f, 40.f}, 40.f, 0.4f);
    const auto play = Sd::Regular({70.f, 64.f}, 20.f, 3, 0.f, 4.f);
    Inked(c, play, White, 4.f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Crown() {
    Canvas c(IconSize, IconSize);
    // Three peaks with two notches between them, listed around the outline from the lower left
    // corner. The balls below sit 4 to 6 px above the peaks, close enough to merge with them.
    const Sd::Polygon band{
        {{20.f, 98.f}, {16.f, 46.f}, {42.f, 70.f}, {64.f, 34.f}, {86.f, 70.f}, {112.f, 46.f}, {108.f, 98.f}}, 4.f};
    const auto balls =
        Sd::Union(Sd::Circle({16.f, 42.f}, 8.f), Sd::Circle({64.f, 28.f}, 9.f), Sd::Circle({112.f, 42.f}, 8.f));
    const auto crown = Sd::Union(band, balls);
    DropShadow(c, crown);
    Inked(c, crown, Vertical(24.f, 102.f, Hex(0xFFE872), GoldDeep));
    c.Fill(Sd::Box({64.f, 92.f}, {44.f, 9.f}, 3.f), Hex(0xE48A0E));
    // Jewels get a 3 px outline, because the usual 5 px would outweigh shapes this small.
    Inked(c, Sd::Circle({64.f, 92.f}, 6.5f), Hex(0xFF4D6D), 3.f);
    Inked(c, Sd::Circle({38.f, 92.f}, 5.f), Hex(0x4DA3FF), 3.f);
    Inked(c, Sd::Circle({90.f, 92.f}, 5.f), Hex(0x4DA3FF), 3.f);
    Gloss(c, crown, {46.f, 56.f}, 30.f, 0.5f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Skull() {
    Canvas c(IconSize, IconSize);
    // The blend of 12 px turns the step between the round head and the narrower jaw into a cheek
    // line.
    const auto skull = Sd::SmoothUnion(Sd::Circle({64.f, 56.f}, 42.f), Sd::Box({64.f, 94.f}, {24.f, 17.f}, 8.f), 12.f);
    DropShadow(c, skull);
    Inked(c, skull, Vertical(14.f, 112.f, Hex(0xFFFDF6), Hex(0xDCD4C2)));
    // The eyes mirror each other about x = 64: centres 18 px to either side and opposite turns.
    // Change them as a pair.
    c.Fill(Sd::Turn(Sd::Ellipse({46.f, 62.f}, {12.f, 13.f}), {46.f, 62.f}, 0.3f), Ink);
    c.Fill(Sd::Turn(Sd::Ellipse({82.f, 62.f}, {12.f, 13.f}), {82.f, 62.f}, -0.3f), Ink);
    c.Fill(Sd::Polygon{{{64.f, 74.f}, {70.f, 85.f}, {58.f, 85.f}}, 2.f}, Ink);
    for (float x : {54.f, 64.f, 74.f}) c.Fill(Sd::Capsule({x, 96.f}, {x, 108.f}, 1.8f), Ink);
    // Red glints in the eyes: a "hard" level means business.
    c.Fill(Sd::Circle({48.f, 63.f}, 4.f), Hex(0xFF4F5E));
    c.Fill(Sd::Circle({80.f, 63.f}, 4.f), Hex(0xFF4F5E));
    Gloss(c, skull, {44.f, 34.f}, 28.f, 0.7f);
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Car() {
    Canvas c(IconSize, IconSize);
    const auto lower = Sd::Box({64.f, 80.f}, {52.f, 17.f}, 13.f);
    const Sd::Polygon cabin{{{32.f, 70.f}, {46.f, 38.f}, {82.f, 38.f}, {98.f, 70.f}}, 8.f};
    const auto body = Sd::Union(lower, cabin);
    // Used for the shadow alone; the visible wheels are drawn at the end, over the body, at the
    // same centres.
    const auto wheels = Sd::Union(Sd::Circle({36.f, 98.f}, 14.f), Sd::Circle({92.f, 98.f}, 14.f));
    DropShadow(c, Sd::Union(body, wheels));
    Inked(c, body, Vertical(30.f, 97.f, Hex(0x6FA8FF), Hex(0x2F6FE0)));
    c.Fill(Sd::Polygon{{{42.f, 66.f}, {51.f, 44.f}, {61.f, 44.f}, {61.f, 66.f}}, 2.f}, Hex(0xBFE9FF));
    // The gap from x = 61 to 67 between the two panes is left in body colour as the pillar.
    c.Fill(Sd::Polygon{{{67.f, 66.f}, {67.f, 44.f}, {78.f, 44.f}, {89.f, 66.f}}, 2.f}, Hex(0xBFE9FF));
    c.Fill(Sd::Box({108.f, 76.f}, {5.f, 4.f}, 2.f), Hex(0xFFE066));
    c.Fill(Sd::Box({20.f, 76.f}, {4.f, 4.f}, 2.f), Hex(0xFF6B6B));
    Gloss(c, lower, {40.f, 70.f}, 30.f, 0.35f);
    // Radius 13 plus a 4 px outline gives 17 px, which overlaps the lower edge of the body and
    // reads as a wheel in front of it.
    for (float x : {36.f, 92.f}) {
        Inked(c, Sd::Circle({x, 98.f}, 13.f), Hex(0x3A3F55), 4.f);
        c.Fill(Sd::Circle({x, 98.f}, 5.5f), Hex(0xC9D1DE));
    }
    return c.ToImage();
}

std::shared_ptr<Engine::Image> Gift() {
    Canvas c(IconSize, IconSize);
    const auto box = Sd::Box({64.f, 88.f}, {38.f, 26.f}, 6.f);
    const auto lid = Sd::Box({64.f, 58.f}, {45.f, 11.f}, 6.f);
    const auto loopL = Sd::Turn(Sd::Ellipse({48.f, 36.f}, {15.f, 9.f}), {48.f, 36.f}, 0.45f);
    const auto loopR = Sd::Turn(Sd::Ellipse({80.f, 36.f}, {15.f, 9.f}), {80.f, 36.f}, -0.45f);
    DropShadow(c, Sd::Union(box, lid, loopL, loopR));
    const Color ribbon = Hex(0xFFD23F);
    // The loops come before box and lid, so the lid's outline covers their lower ends.
    Inked(c, Sd::Union(loopL, loopR), Vertical(26.f, 46.f, Hex(0xFFE98A), Gold));
    // Smaller dark ellipses with the same turns as the loops make them look hollow.
    c.Fill(Sd::Turn(Sd::Ellipse({50.f, 37.f}, {7.f, 3.5f}), {50.f, 37.f}, 0.45f), Hex(0xD99A12));
    c.Fill(Sd::Turn(Sd::Ellipse({78.f, 37.f}, {7.f, 3.5f}), {78.f, 37.f}, -0.45f), Hex(0xD99A12));
    Inked(c, box, Vertical(62.f, 114.f, Hex(0xFF7A8C), Hex(0xE8384F)));
    c.Fill(Sd::Box({64.f, 88.f}, {9.f, 26.f}), ribbon);
    Inked(c, lid, Vertical(47.f, 69.f, Hex(0xFF8D9C), Hex(0xF04A60)));
    // The lid has just covered the top of the ribbon on the box, so the strip is repeated here at
    // the same 18 px width. Neither strip has ink of its own, which lets them read as one band.
    c.Fill(Sd::Box({64.f, 58.f}, {9.f, 11.f}), ribbon);
    Inked(c, Sd::Circle({64.f, 42.f}, 7.f), ribbon, 4.f);
    Gloss(c, lid, {36.f, 52.f}, 22.f, 0.5f);
    return c.ToImage();
}

// The tutorial's pointing hand: a finger pointing straight down at what to tap.
std::shared_ptr<Engine::Image> PointingHand() {
    Canvas c(IconSize, IconSize);
    const auto palm = Sd::Box({70.f, 56.f}, {24.f, 20.f}, 12.f);
    const auto finger = Sd::Capsule({54.f, 62.f}, {54.f, 114.f}, 10.f);
    const auto folded = Sd::Union(Sd::Capsule({70.f, 72.f}, {70.f, 82.f}, 9.f), Sd::Capsule({86.f, 70.f}, {86.f, 78.f}, 8.f));
    const auto thumb = Sd::Capsule({92.f, 48.f}, {104.f, 64.f}, 8.f);
    // Joined into one shape, so no ink separates the fingers where they meet the palm.
    const auto hand = Sd::Union(palm, finger, folded, thumb);
    const auto cuff = Sd::Box({70.f, 26.f}, {28.f, 10.f}, 5.f);
    DropShadow(c, Sd::Union(hand, cuff));
    Inked(c, hand, Vertical(30.f, 118.f, Hex(0xFFE3C4), Hex(0xF2B98A)));
    // After the hand, so the sleeve's outline closes off the top of the palm.
    Inked(c, cuff, Vertical(16.f, 36.f, Hex(0x7CC4FF), Hex(0x2F86E0)));
    Gloss(c, palm, {60.f, 46.f}, 18.f, 0.45f);
    return c.ToImage();
}

}  // namespace

// Works in offsets from `centre` at scale 1. Sizes, roundings and outline widths are multiplied by
// the scale, but the 5 px drop and the blur inside DropShadow are not, so a small padlock has a
// relatively deeper shadow.
void DrawPadlock(Canvas& c, Vec2 centre, float scale) {
    // For centre (64, 60) and scale 1.12, the offset (0, 18) becomes (64, 80.16).
    auto at = [&](float x, float y) { return centre + Vec2{x, y} * scale; };
    const float s = scale;
    // A half circle over two straight legs. The legs reach down to offset 0 while the body starts
    // at 18 - 27 = -9, so their ends disappear once the body is inked; the shackle must therefore
    // come first.
    const auto shackle = Sd::Union(Sd::Arc(at(0.f, -14.f), 22.f * s, 6.5f * s, Pi, 2.f * Pi),
                                   Sd::Capsule(at(-22.f, -14.f), at(-22.f, 0.f), 6.5f * s),
                                   Sd::Capsule(at(22.f, -14.f), at(22.f, 0.f), 6.5f * s));
    const auto body = Sd::Box(at(0.f, 18.f), Vec2{34.f, 27.f} * s, 10.f * s);
    DropShadow(c, Sd::Union(shackle, body), IconOutline * s);
    Inked(c, shackle, Vertical(at(0, -42).y, at(0, 0).y, Hex(0xE8EDF5), Hex(0x9AA6B8)), IconOutline * s);
    Inked(c, body, Vertical(at(0, -9).y, at(0, 45).y, Hex(0xFFE066), GoldDeep), IconOutline * s);
    // The wedge begins at offset 14, inside the circle that reaches down to 19, so the two read as
    // one hole.
    const auto keyhole =
        Sd::Union(Sd::Circle(at(0.f, 12.f), 7.f * s),
                  Sd::Polygon{{at(-3.5f, 14.f), at(3.5f, 14.f), at(5.5f, 30.f), at(-5.5f, 30.f)}, 1.5f * s});
    c.Fill(keyhole, Ink);
    Gloss(c, body, at(-18.f, 0.f), 26.f * s, 0.5f);
}

std::vector<Picture> Icons() {
    // Makers take no arguments, so the on and off pairs are wrapped in lambdas that fix the flag.
    // Each maker draws on a canvas of its own and otherwise reads constants, which is what lets
    // them run in parallel; keep mutable state out of them.
    return {
        {"icon_gold", Coin},
        {"icon_star", BigStar},
        {"icon_close", Close},
        {"icon_settings", Gear},
        {"icon_sound_on", [] { return Sound(true); }},
        {"icon_sound_off", [] { return Sound(false); }},
        {"icon_vibrate_on", [] { return Vibrate(true); }},
        {"icon_vibrate_off", [] { return Vibrate(false); }},
        {"icon_sort", Sort},
        {"icon_shuffle", Shuffle},
        {"icon_helicopter", Helicopter},
        {"icon_ad", AdBadge},
        {"icon_vip", Crown},
        {"icon_hard", Skull},
        {"icon_car", Car},
        {"icon_gift", Gift},
        {"icon_hand", PointingHand},
        {"icon_lock",
         [] {
             Canvas lock(IconSize, IconSize);
             // Centred 4 px above the middle: the body ends at 60 + 45 x 1.12 = 110.4, which
             // leaves about 17 px for the outline and the shadow below.
             DrawPadlock(lock, {64.f, 60.f}, 1.12f);
             return lock.ToImage();
         }},
    };
}

}  // namespace Art::Parts

// Imported car models on the simulated car: the wheel fit and the box fit,
// scene vertices, wheels round their hubs, lamp halos.
#include <gtest/gtest.h>

#include "kelvview/procgen/body/carmodel.hpp"

namespace {

using namespace kelvview::procgen::carmodel;
namespace mesh = kelvview::mesh;

// The car's wheels: track 1.6 m front and back, wheelbase 2.6 m.
constexpr std::array<P3, 4> CAR = {
    {{-0.8f, 0.3f, -1.4f}, {0.8f, 0.3f, -1.4f}, {0.8f, 0.3f, 1.2f}, {-0.8f, 0.3f, 1.2f}}};

// Sets the kind and the three positions; normals, colours, uv and texture keep their defaults, and
// a test that needs them fills them in afterwards.
ImportedTri tri(P3 a, P3 b, P3 c, MaterialKind kind = {}) {
  ImportedTri t;
  t.kind = kind;
  t.corners[0].pos = a;
  t.corners[1].pos = b;
  t.corners[2].pos = c;
  return t;
}

// A body of two triangles spanning x -1..1, y 0..1 and z from z0 to z1.
ImportedModel body_model(float z0 = -2, float z1 = 2) {
  // The z range is a parameter so that a test can collapse it: with z0 equal to z1 the body has no
  // length to scale by.
  ImportedModel m;
  m.body = {tri({-1, 0, z0}, {1, 0, z0}, {0, 1, z1}), tri({-1, 1, z1}, {1, 1, z1}, {0, 0, z0})};
  return m;
}

// Scales the hub positions about the origin and leaves the body as it is, so a fit by hubs and a
// fit by box give different answers.
ImportedModel with_hubs(std::array<P3, 4> hubs, float scale) {
  ImportedModel m = body_model();
  for (size_t i = 0; i < 4; ++i)
    m.hubs[i] = P3{hubs[i][0] * scale, hubs[i][1] * scale, hubs[i][2] * scale};
  return m;
}

// A length of 4.4 m with the floor at y = 0.1, unlike the 4 m long test body that stands on y = 0.
// A default BodyBox stands for a car with no original body.
const BodyBox BOX{true, {-1, 0.1f, -2.2f}, {1, 1.4f, 2.2f}};

TEST(CarModelFit, HubsAtTwiceTheCarsGiveHalfScale) {
  // The doubled hubs have a wheelbase of 5.2 m against the car's 2.6 m, hence 0.5. Both sets are
  // scaled about the same origin, so no offset is left over.
  const auto fit = check_wheel_fit(with_hubs(CAR, 2), CAR, BOX);
  ASSERT_TRUE(fit) << fit.error();
  EXPECT_EQ(fit->kind, FitKind::Hubs);
  EXPECT_FLOAT_EQ(fit->scale, 0.5f);
  for (float o : fit->offset) EXPECT_NEAR(o, 0, 1e-6f);
  EXPECT_NEAR(fit->hub_error, 0, 1e-6f);
  EXPECT_TRUE(fit->messages.empty());
}

TEST(CarModelFit, BadOrTooFewHubsFallBackToTheBox) {
  std::array<P3, 4> mirrored = CAR;
  // Negating z swaps front and back but keeps the distances between hubs, so track and wheelbase
  // alone cannot reveal the mistake.
  for (P3& h : mirrored) h[2] = -h[2];
  ImportedModel one = body_model();
  // A single hub gives a position but no distance from which a scale could be taken.
  one.hubs[0] = CAR[0];
  const struct {
    const char* what;
    ImportedModel model;
    std::vector<std::string> messages;
  } cases[] = {
      {"front to back",
       with_hubs(mirrored, 1),
       {"the wheel nodes do not span the car the right way round: fitted to the body's box"}},
      {"one hub",
       one,
       {"fewer than two wheel nodes on the car's wheels: fitted to the body's box"}},
      {"no hubs", body_model(), {}},
  };
  for (const auto& c : cases) {
    const auto fit = check_wheel_fit(c.model, CAR, BOX);
    ASSERT_TRUE(fit) << c.what << ": " << fit.error();
    EXPECT_EQ(fit->kind, FitKind::Box) << c.what;
    EXPECT_EQ(fit->messages, c.messages) << c.what;
    // With no body box either, the fallback is gone too, and the fit is an error instead of a
    // result with a message.
    EXPECT_EQ(check_wheel_fit(c.model, CAR, BodyBox{}).error(),
              "no wheel nodes and no original body to fit to")
        << c.what;
  }
}

TEST(CarModelFit, BoxFitScalesToTheBodysLength) {
  const auto fit = check_wheel_fit(body_model(-2, 2), CAR, BOX);
  ASSERT_TRUE(fit);
  // 4.4 m of box over 4 m of model gives 1.1.
  EXPECT_FLOAT_EQ(fit->scale, 1.1f);
  // Lowest point on the box's floor, middle on the box's middle.
  EXPECT_NEAR(0 * fit->scale + fit->offset[1], 0.1f, 1e-6f);
  EXPECT_NEAR(fit->offset[0], 0, 1e-6f);
  EXPECT_NEAR(fit->offset[2], 0, 1e-6f);
  // Here each corner lies at z = 1, so the length is 0 and there is nothing to divide by; this
  // must be an error and not an infinite scale.
  EXPECT_EQ(check_wheel_fit(body_model(1, 1), CAR, BOX).error(), "the model has no length");
}

TEST(CarModelFit, AMissingCarWheelFitsOnTheOthers) {
  std::array<P3, 4> car = CAR;
  // An all-zero position marks a wheel the car lacks. Were it matched with the model's hub, the
  // hub error below could not stay near 0.
  car[0] = {0, 0, 0};
  const auto fit = check_wheel_fit(with_hubs(CAR, 2), car, BOX);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->kind, FitKind::Hubs);
  EXPECT_FLOAT_EQ(fit->scale, 0.5f);
  EXPECT_NEAR(fit->hub_error, 0, 1e-6f);
}

TEST(CarModelFit, TrackWarningsPastFivePercent) {
  for (const float narrower : {0.04f, 0.06f}) {
    std::array<P3, 4> hubs = CAR;
    // Only the front pair moves inwards. At 6 % the front track is 1.504 m in the model, but the
    // whole-car fit enlarges it by about 1.008, so the message reports 1.516 m, which is 5.3 %
    // short.
    hubs[0][0] *= 1 - narrower;
    hubs[1][0] *= 1 - narrower;
    const auto fit = check_wheel_fit(with_hubs(hubs, 1), CAR, BOX);
    ASSERT_TRUE(fit);
    if (narrower < 0.05f) {
      EXPECT_TRUE(fit->messages.empty()) << narrower;
    } else {
      // The rear track is stretched by the same fit, to about 1.613 m, which is under the limit
      // and gives no second message.
      ASSERT_EQ(fit->messages.size(), 1u);
      EXPECT_EQ(fit->messages[0], "front track 1.516 m, the car's is 1.600 m");
    }
  }
}

TEST(CarModelFit, VerticesTakePaintTintAndLayers) {
  CarFit fit;
  fit.scale = 2;
  fit.offset = {1, 0, 0};
  CarPaints paints;
  paints.colours = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}};
  paints.env = {1, 2, 1.75f};
  ImportedTri paint = tri({1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {Kind::Paint, 2});
  ImportedTri glass = tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {Kind::Glass});
  for (auto& c : glass.corners) c.colour = {0.5f, 0.5f, 1}, c.uv = {0.25f, 0.5f};
  glass.texture = 0;
  ImportedTri chrome = glass;
  chrome.kind = {Kind::Chrome};
  chrome.texture = 1;
  const std::vector<ImportedTri> tris = {paint, glass, chrome};
  // The last argument maps a texture index to an array layer: texture 1 gets layer 7 and texture 0
  // gets none.
  const auto v = to_vertices(tris, fit, {0, 0, 1}, paints, {0.5f, 1, 1},
                             [](uint32_t i) { return i == 1 ? std::optional(7u) : std::nullopt; });
  // Three vertices per triangle in input order, so 0, 3 and 6 are the first corners of paint,
  // glass and chrome.
  ASSERT_EQ(v.size(), 9u);
  // Scale, then offset, then the origin taken away: (1, 1, 1) becomes (2, 2, 2), then (3, 2, 2),
  // then (3, 2, 1).
  EXPECT_EQ(v[0].pos, (std::array<float, 3>{3, 2, 1}));
  EXPECT_EQ(v[0].color, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(v[0].env, 1.75f);
  // The corner's colour times the tint: (0.5, 0.5, 1) by (0.5, 1, 1), with an alpha of 1.
  EXPECT_EQ(v[3].color, (std::array<float, 4>{0.25f, 0.5f, 1, 1}));
  EXPECT_EQ(v[3].env, mesh::GLOSS_ENV);
  EXPECT_EQ(v[3].layer, -1.0f);  // texture 0 got no layer
  // With no layer the uv is cleared as well, though the corner carried (0.25, 0.5).
  EXPECT_EQ(v[3].uv, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(v[6].layer, 7.0f);
  EXPECT_EQ(v[6].uv, (std::array<float, 2>{0.25f, 0.5f}));
  EXPECT_EQ(v[6].env, mesh::METAL_ENV);
}

// A wheel as a box of the given radius and half-width, centred `off` (m)
// above its node's origin.
ImportedModel wheel_model(float radius, float half, float off) {
  // The first two corners are opposite corners of the box and set its size and centre; the third
  // sits on the hub itself, so `off` does not move it.
  ImportedModel m = body_model();
  m.hubs[0] = P3{-0.8f, 0.3f, -1.4f};
  const P3 h = *m.hubs[0];
  m.wheels[0] = {tri({h[0] - half, h[1] - radius + off, h[2] - radius},
                     {h[0] + half, h[1] + radius + off, h[2] + radius}, {h[0], h[1], h[2]})};
  return m;
}

TEST(CarModelFit, WheelsAreCheckedForSizeAndCentring) {
  CarFit fit;
  const struct {
    float radius, off;
    std::vector<std::string> messages;
  } cases[] = {
      {0.33f, 0, {}},
      {0.30f, 0, {"wheel_FL radius 0.300 m, the car's is 0.330 m"}},
      {0.33f, 0.004f, {}},
      {0.33f, 0.0074f, {"wheel_FL's origin is 7 mm off its tyre's centre: it wobbles"}},
  };
  // An offset of 4 mm passes without a word and one of 7.4 mm is reported, rounded to 7 mm. Both
  // remarks are messages: the wheel is still built.
  for (const auto& c : cases) {
    const auto w =
        fit_wheels(wheel_model(c.radius, 0.12f, c.off), fit, 0, 0.33f, 0.12f, {}, {1, 1, 1}, {});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->messages, c.messages) << c.radius << " " << c.off;
    EXPECT_EQ(w->vertices.size(), 3u);
    EXPECT_NEAR(w->vertices[2].pos[0], 0, 1e-6f);  // relative to the hub
  }
  // Wheel 1 has neither a hub nor triangles in this model, so there is nothing to fit.
  EXPECT_FALSE(fit_wheels(wheel_model(0.3f, 0.1f, 0), fit, 1, 0.33f, 0.12f, {}, {1, 1, 1}, {}));
}

// A lamp part: a 0.02 m square of two triangles centred at x.
void add_lamp(ImportedModel& m, float x, LampRole role, float size = 0.02f) {
  const MaterialKind k{Kind::Lamp, 0, role};
  m.body.push_back(tri({x - size, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}, k));
  m.body.push_back(tri({x - size, 0, 0}, {x + size, size, 0}, {x - size, size, 0}, k));
}

TEST(CarModelFit, LampPartsMergeWhenClose) {
  CarFit fit;
  // Parts 0.10 m apart share a halo and parts 0.20 m apart do not. Three in a row at 0.08 m steps
  // also become one, though the outer two are 0.16 m apart.
  const struct {
    std::vector<float> xs;
    size_t halos;
  } cases[] = {{{0, 0.10f}, 1}, {{0, 0.20f}, 2}, {{0, 0.08f, 0.16f}, 1}};
  for (const auto& c : cases) {
    ImportedModel m = body_model();
    for (float x : c.xs) add_lamp(m, x, LampRole::Front);
    EXPECT_EQ(lamp_halos(m, fit).size(), c.halos) << c.xs.size() << " " << c.xs[1];
  }
  // Area-weighted: a part four times larger pulls the centre to 0.02.
  ImportedModel m = body_model();
  // The area grows with the square of the size, so 0.04 against 0.02 weighs 4 to 1: (4 * 0 + 1 *
  // 0.10) / 5 = 0.02.
  add_lamp(m, 0, LampRole::Front, 0.04f);
  add_lamp(m, 0.10f, LampRole::Front, 0.02f);
  add_lamp(m, 1, LampRole::Rear);
  add_lamp(m, 2, LampRole::Brake);
  // Its corners lie on one line, so it has no area: it must neither make a halo of its own at x =
  // 5 nor pull the rear one away from x = 1.
  m.body.push_back(tri({5, 0, 0}, {5, 0, 0}, {6, 0, 0}, {Kind::Lamp, 0, LampRole::Rear}));
  const auto halos = lamp_halos(m, fit);
  // The front and rear lamps give one halo each; the brake lamp at x = 2 gives none.
  ASSERT_EQ(halos.size(), 2u);
  EXPECT_EQ(halos[0].role, LampRole::Front);
  EXPECT_NEAR(halos[0].centre[0], 0.02f, 1e-5f);
  EXPECT_EQ(halos[1].role, LampRole::Rear);
  EXPECT_NEAR(halos[1].centre[0], 1.0f, 1e-5f);
}

}  // namespace

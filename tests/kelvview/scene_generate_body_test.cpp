/*
 * Runs the body generator on small made-up cages and checks the triangles, the changes it leaves
 * in the job, and that different routes to a body agree bit for bit. generate_body returns the
 * mesh but writes face changes and the fix report into the job it is given, so some tests read
 * job.cage afterwards and others copy a job before running it. The later tests build one job's
 * shape and paint it for another job, taking each job's own run as the reference. Results must not
 * depend on the number of workers, and a job that throws ends the process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "kelvview/procgen/body/body_mesh.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"
#include "support/cage_fixture.hpp"

namespace {

using namespace kelvview::scene;
using kelvview::mesh::Vertex;
using kelvview::procgen::CagePoly;
using kelvview::procgen::Vec3;

BodyJob box_job() {
  BodyJob job;
  job.cage = kelv_test::box_cage({-0.8f, 0.1f, -2}, {0.8f, 1.2f, 2});
  job.recipe.bevel = 0.015f;
  job.recipe.segments = 3;
  job.recipe.bevel_tol = 0.001f;
  job.recipe.smooth_deg = 30;
  // Centre and drop are both non-zero so that a missing or swapped shift shows in the vertex
  // positions.
  job.recipe.centre = 0.25f;
  job.recipe.drop = 0.05f;
  return job;
}

bool same_bits(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
  // Comparing bytes is stricter than comparing floats: 0 and -0 differ, and identical NaNs match.
  // The empty case returns first because data() may then be null, which memcmp must not be given
  // even for zero bytes.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

TEST(GenerateBody, BodyOnlyRecipeGivesTheMeshShiftedAndDropped) {
  BodyJob job = box_job();
  const std::vector<CagePoly> before = job.cage;
  // The reference is built before generate_body runs, since that call may change the job's cage.
  const auto mesh = kelvview::procgen::body::build(job.cage, job.recipe);
  const GeneratedBody body = generate_body(job);
  ASSERT_FALSE(body.vertices.empty());
  ASSERT_EQ(body.vertices.size(), mesh.vertices.size());
  for (size_t i = 0; i < body.vertices.size(); ++i) {
    EXPECT_EQ(body.vertices[i].pos[0], mesh.vertices[i].pos[0] + 0.25f);
    EXPECT_EQ(body.vertices[i].pos[1], mesh.vertices[i].pos[1] - 0.05f);
    EXPECT_EQ(body.vertices[i].pos[2], mesh.vertices[i].pos[2]);
  }
  EXPECT_TRUE(body.lights.empty());
  // There is one part entry for each triangle, not for each vertex.
  EXPECT_EQ(body.parts.size(), body.vertices.size() / 3);
  EXPECT_EQ(body.part_names, (std::vector<std::string>{"paint"}));
  ASSERT_TRUE(job.fix_report);
  EXPECT_EQ(job.fix_report->total, 0u);
  ASSERT_EQ(job.cage.size(), before.size());
  // Centre and drop move the returned vertices only; the cage in the job keeps its points.
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(job.cage[i].points, before[i].points);
}

TEST(GenerateBody, MirrorGlassAndProjectorLenses) {
  BodyJob job = box_job();
  job.cage[0].tag = {9, 9, 9};
  job.cage[1].tag = {9, 9, 9};
  job.cage[2].tag = {7, 7, 7};
  // A layer is set here so that the check for -1 below proves the lens face loses it.
  job.cage[2].layer = 4;
  job.recipe.mirror_glass = kelvview::procgen::bodyfile::Tag{9, 9, 9};
  kelvview::procgen::bodyfile::Lamp lamp;
  lamp.pane.tag = {7, 7, 7};
  // The floor colour is in bytes and the faces hold floats: 51 / 255 = 0.2, hence 1, 0.2, 0 below.
  lamp.kind = kelvview::procgen::bodyfile::Projectors{.floor = {255, 51, 0}};
  job.recipe.lamps.push_back(lamp);
  generate_body(job);
  int metal = 0;
  for (const CagePoly& f : job.cage) {
    if (f.tag == kelvview::procgen::Rgb{9, 9, 9}) {
      EXPECT_EQ(f.env, kelvview::mesh::METAL_ENV);
      ++metal;
    }
    if (f.tag == kelvview::procgen::Rgb{7, 7, 7}) {
      EXPECT_EQ(f.layer, -1);
      EXPECT_EQ(f.env, kelvview::mesh::GLOSS_ENV);
      for (const auto& c : f.colours) EXPECT_EQ(c, (kelvview::procgen::Vec4{1, 0.2f, 0, 1}));
    }
  }
  EXPECT_EQ(metal, 2);
}

TEST(GenerateBody, VentsRetagTheirFaces) {
  BodyJob job = box_job();
  kelvview::procgen::bodyfile::Vent v;
  v.from = {200, 10, 10};
  // A face is chosen by its mean point, and the lower bound counts as inside: the top face's mean
  // x of 0 equals lo's x.
  v.lo = {0, 1.1f, -1};  // the top face: mean (0, 1.2, 0)
  v.hi = {0.1f, 1.3f, 1};
  v.pane.tag = {50, 60, 70};
  job.recipe.vents.push_back(v);
  generate_body(job);
  int retagged = 0;
  for (const CagePoly& f : job.cage) retagged += f.tag == kelvview::procgen::Rgb{50, 60, 70};
  EXPECT_GE(retagged, 1);
}

TEST(GenerateBody, NonFiniteTrianglesAreDropped) {
  BodyJob job = box_job();
  const float inf = std::numeric_limits<float>::infinity();
  job.recipe.centre = inf;  // every vertex moves to x = inf
  const GeneratedBody body = generate_body(job);
  EXPECT_TRUE(body.vertices.empty());
  // The part entries must go together with their triangles, or the two lists would no longer line
  // up.
  EXPECT_TRUE(body.parts.empty());
}

TEST(GenerateBody, SameJobTwiceAndAnyWorkerCountGiveTheSameBits) {
  std::vector<BodyJob> jobs;
  for (int i = 0; i < 8; ++i) {
    BodyJob j = box_job();
    // Odd jobs get prisms that differ from one another, so a body returned in the wrong place
    // would fail the comparison.
    if (i % 2) j.cage = kelv_test::prism_cage(5 + i, 0.5f + 0.1f * float(i), -1, 1);
    jobs.push_back(std::move(j));
  }
  BodyJob a = jobs[3], b = jobs[3];
  EXPECT_TRUE(same_bits(generate_body(a).vertices, generate_body(b).vertices));
  // By the worker count rule, 2 gives one worker and 16 gives eight, one for each job.
  const auto one = build_cars(jobs, run_body_job, 2);
  const auto many = build_cars(jobs, run_body_job, 16);
  ASSERT_EQ(one.size(), 8u);
  ASSERT_EQ(many.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_FALSE(one[i].second.vertices.empty());
    EXPECT_TRUE(same_bits(one[i].second.vertices, many[i].second.vertices)) << i;
    EXPECT_EQ(one[i].first.cage.size(), jobs[i].cage.size()) << i;
  }
}

// A box job in another paint: other corner colours, metallic sides.
BodyJob repainted(BodyJob job, float shade, size_t metallic = 1) {
  for (size_t f = 0; f < job.cage.size(); ++f) {
    // Green depends on the corner and blue on the face, so a colour put on the wrong corner or
    // face changes the vertex bits.
    for (size_t c = 0; c < job.cage[f].colours.size(); ++c)
      job.cage[f].colours[c] = {shade, 0.1f * float(c), 0.05f * float(f), 1};
    // The value of metallic is the remainder that picks the faces: 1 makes the odd ones metallic,
    // 0 the even ones.
    job.cage[f].env = f % 2 == metallic ? kelvview::mesh::METALLIC_ENV : kelvview::mesh::GLOSS_ENV;
  }
  return job;
}

void expect_same_body(const GeneratedBody& a, const GeneratedBody& b) {
  EXPECT_TRUE(same_bits(a.vertices, b.vertices));
  EXPECT_EQ(a.parts, b.parts);
  EXPECT_EQ(a.part_names, b.part_names);
  EXPECT_EQ(a.notes, b.notes);
  // Lights are compared by number only, not by their contents.
  EXPECT_EQ(a.lights.size(), b.lights.size());
}

TEST(GenerateBody, APaintedShapeGivesEachJobTheBodyOfItsOwnRun) {
  BodyJob base = box_job();
  base.recipe.refine.step = 0.5f;  // the mesh is built from a refined copy
  // The point lies on a top edge of the box but is not one of its corners.
  base.fixes = {{{0.55f, 1.2f, 2}, {0, 0.01f, 0}}};
  const BodyJob red = repainted(base, 0.9f), blue = repainted(base, 0.2f, 0);
  BodyJob own_red = red, own_blue = blue;
  const GeneratedBody want_red = generate_body(own_red), want_blue = generate_body(own_blue);
  ASSERT_FALSE(same_bits(want_red.vertices, want_blue.vertices));  // the paints show

  BodyJob shape_job = red;
  GeneratedBody got_red;
  // One call gives both the reusable shape and the finished body of the job it came from, so the
  // first job needs no second run.
  const BodyShape shape = generate_shape(shape_job, got_red);
  expect_same_body(got_red, want_red);
  BodyJob job = blue;
  // paint_shape needs this result for the same job, so shape_body has to run first.
  const ShapedBody shaped = shape_body(job);
  const auto got_blue = paint_shape(shape, job, shaped);
  ASSERT_TRUE(got_blue);
  expect_same_body(*got_blue, want_blue);
  ASSERT_TRUE(job.fix_report);
  EXPECT_EQ(job.fix_report->matched, own_blue.fix_report->matched);

  // A cage of another shape is not painted from it.
  BodyJob moved = blue;
  // One coordinate of one point, moved by 0.01, is enough for a refusal; the caller gets an empty
  // result and has to generate that body itself.
  moved.cage[0].points[0][1] += 0.01f;
  const ShapedBody moved_shaped = shape_body(moved);
  EXPECT_FALSE(paint_shape(shape, moved, moved_shaped));
}

TEST(GenerateBody, ModelBodiesMatchEveryJobsOwnRun) {
  // Models 1, 1, 2, 1: two shapes; job 3 of model 1 has another cage and runs its own.
  std::vector<BodyJob> jobs = {repainted(box_job(), 0.9f), repainted(box_job(), 0.3f, 0), box_job(),
                               repainted(box_job(), 0.5f)};
  jobs[2].cage = kelv_test::prism_cage(7, 0.6f, -1, 1);
  jobs[3].cage[2].points[1][0] += 0.02f;
  const auto want = build_cars(jobs, run_body_job, 1);
  for (const unsigned workers : {1u, 16u}) {
    const auto got = build_model_bodies(jobs, {1, 1, 2, 1}, workers);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      expect_same_body(got[i].second, want[i].second);
      EXPECT_EQ(got[i].first.cage.size(), want[i].first.cage.size());
      // A job painted from another's shape must still receive a fix report of its own.
      ASSERT_TRUE(got[i].first.fix_report);
    }
  }
}

TEST(GenerateBodyDeathTest, AJobThatThrowsStopsTheBuildAfterTheOthers) {
  // In this style the child process runs the test binary afresh instead of continuing from a fork,
  // which matters because the build starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [](unsigned parallelism) {
    std::vector<BodyJob> jobs(6);
    build_cars(
        std::move(jobs),
        [](BodyJob&) -> GeneratedBody {
          // The count is shared by all calls, so the third job to start throws, whichever it is.
          // Each death test runs in its own process, so the second one starts from 0 again.
          static std::atomic<int> n{0};
          if (n++ == 2) throw std::runtime_error("broken cage");
          return {};
        },
        parallelism);
  };
  EXPECT_EXIT(run(1), testing::ExitedWithCode(101), "body job failed: broken cage");
  // With workers the exception arises on another thread, yet the exit code and message must be the
  // same as on the calling thread.
  EXPECT_EXIT(run(8), testing::ExitedWithCode(101), "body job failed: broken cage");
}

}  // namespace

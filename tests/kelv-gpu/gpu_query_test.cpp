// Timestamp query sets: slots answer once their submit has run, in command
// order, and misuse is reported.

#include "gpu_fixture.hpp"

namespace {

using namespace gpu_test;

TEST(GpuQuery, TimestampsAnswerAfterTheirSubmitInCommandOrder) {
  auto& g = env();
  auto set = g.device.create_query_set({.label = "times", .count = 4});
  ASSERT_EQ(set.count(), 4u);
  auto tex = g.device.create_texture({.label = "t",
                                      .size = {8, 8, 1},
                                      .format = gpu::TextureFormat::Rgba8Unorm,
                                      .usage = gpu::TextureUsage::RenderAttachment});
  auto enc = g.device.create_command_encoder();
  // The two timestamps enclose a pass that only clears, so there is GPU work between slots 0 and 1
  // without any pipeline.
  enc.write_timestamp(set, 0);
  auto pass = enc.begin_render_pass({.color_attachments = {{.view = tex.create_view()}}});
  pass.end();
  enc.write_timestamp(set, 1);
  EXPECT_FALSE(set.read(0));  // recorded, not yet run
  // Blocks until the submission has run; the slots are read only after that.
  g.device.poll(true, g.queue.submit(enc.finish()));
  const auto a = set.read(0), b = set.read(1);
  // Stops here if either slot is empty, since both are dereferenced below.
  ASSERT_TRUE(a && b);
  // Equal times are accepted, as a short pass may start and end on the same clock tick.
  EXPECT_GE(b->gpu_ns, a->gpu_ns);
  EXPECT_GE(b->host_ns, a->host_ns);
  EXPECT_GT(a->host_ns, 0u);
  EXPECT_FALSE(set.read(2));  // never written
  EXPECT_FALSE(set.read(4));  // past the set
}

TEST(GpuQuery, MisuseIsReported) {
  auto& g = env();
  struct Case {
    std::function<void()> call;
    std::string says;
  };
  auto tex = g.device.create_texture({.label = "t",
                                      .size = {4, 4, 1},
                                      .format = gpu::TextureFormat::Rgba8Unorm,
                                      .usage = gpu::TextureUsage::RenderAttachment});
  // No case finishes or submits its encoder, so each error has to be reported before the lambda
  // returns, while errors_of() is still collecting.
  const std::vector<Case> cases = {
      {[&] { g.device.create_query_set({.label = "none", .count = 0}); },
       "create query set \"none\": 0 slots (1 to 4096)"},
      {[&] {
         auto set = g.device.create_query_set({.label = "q", .count = 4});
         auto enc = g.device.create_command_encoder({.label = "e"});
         // Four slots are numbered 0 to 3, so 4 is the first one out of range.
         enc.write_timestamp(set, 4);
       },
       "command encoder \"e\": write timestamp: slot 4 is past the 4 of query set \"q\""},
      {[&] {
         auto set = g.device.create_query_set({.label = "q", .count = 4});
         auto enc = g.device.create_command_encoder({.label = "e"});
         auto pass = enc.begin_render_pass({.color_attachments = {{.view = tex.create_view()}}});
         // The pass is still open here; it is ended only after the bad call, so that the timestamp
         // is the mistake under test.
         enc.write_timestamp(set, 0);
         pass.end();
       },
       "command encoder \"e\": write timestamp inside a pass"},
      {[&] {
         auto enc = g.device.create_command_encoder({.label = "e"});
         enc.write_timestamp(gpu::QuerySet{}, 0);
       },
       "command encoder \"e\": write timestamp: the query set is invalid"},
  };
  for (const auto& c : cases) {
    // Only the first error is compared, and only up to the length of the expected text, so further
    // errors or a longer message do not fail the case.
    auto errors = errors_of(c.call);
    ASSERT_FALSE(errors.empty()) << c.says;
    EXPECT_EQ(errors[0].substr(0, c.says.size()), c.says);
  }
}

}  // namespace

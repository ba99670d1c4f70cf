// The pass profile: sections timed by GPU timestamps become a frame's row
// once their answers are in, passes of one name summed; a frame whose
// answers never come is dropped when its query set is needed, never waited
// for; and the table written to a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kelvview/render/pass_profile.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

// A submitted frame of the sections named in `passes`, each one clear pass.
void frame(PassProfile& p, const std::vector<std::string>& passes, bool submit = true) {
  auto& g = render_test::gpu();
  static const gpu::Texture t = render_test::target(4, 4);
  auto enc = g.device.create_command_encoder();
  for (const std::string& name : passes) {
    p.begin(enc);
    auto pass = enc.begin_render_pass({.color_attachments = {{.view = t.create_view()}}});
    pass.end();
    p.end(enc, name);
  }
  if (submit) g.device.poll(true, g.queue.submit(enc.finish()));
  p.end_frame();
}

std::vector<std::string> names(const ProfileRow& r) {
  std::vector<std::string> out;
  for (const PassTime& t : r.passes) out.push_back(t.pass + "x" + std::to_string(t.count));
  return out;
}

TEST(RenderPassProfile, SectionsOfOneNameAreSummedInTheirOrder) {
  PassProfile p(render_test::gpu().device);
  frame(p, {"main", "bloom", "main"});
  auto rows = p.take_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].frame, 0u);
  EXPECT_EQ(names(rows[0]), (std::vector<std::string>{"mainx2", "bloomx1"}));
  for (const PassTime& t : rows[0].passes) EXPECT_GE(t.gpu_ms, 0.0);
  EXPECT_TRUE(p.take_rows().empty());  // handed over once

  // Nested sections: the outer one spans the inner.
  auto& g = render_test::gpu();
  auto enc = g.device.create_command_encoder();
  p.begin(enc);
  p.begin(enc);
  p.end(enc, "inner");
  p.end(enc, "outer");
  p.end(enc, "unopened");  // nothing open: ignored
  g.device.poll(true, g.queue.submit(enc.finish()));
  p.end_frame();
  rows = p.take_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].frame, 1u);
  EXPECT_EQ(names(rows[0]), (std::vector<std::string>{"innerx1", "outerx1"}));
  EXPECT_GE(rows[0].passes[1].host_ms, rows[0].passes[0].host_ms);
}

TEST(RenderPassProfile, AFrameWhoseAnswersNeverComeIsDroppedNotWaitedFor) {
  PassProfile p(render_test::gpu().device);
  frame(p, {"lost"}, false);  // recorded, never submitted
  for (int i = 0; i < 2; ++i) frame(p, {"main"});
  EXPECT_TRUE(p.take_rows().empty());  // behind the lost frame
  EXPECT_EQ(p.dropped(), 0u);
  frame(p, {"main"});  // needs a set: the lost frame's goes
  EXPECT_EQ(p.dropped(), 1u);
  const auto rows = p.take_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].frame, 1u);
  EXPECT_EQ(rows[2].frame, 3u);
}

TEST(RenderPassProfile, TheTableGoesToItsFileAndMeansCountMissingPassesAsNothing) {
  const auto path = std::filesystem::temp_directory_path() / "kelv-pass-profile-test.tsv";
  {
    PassProfile p(render_test::gpu().device);
    ASSERT_TRUE(p.write_to(path));
    frame(p, {"main", "ui"});
    frame(p, {"main"});
    EXPECT_TRUE(p.take_rows().empty());  // written, not kept
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string l; std::getline(text, l);)
    lines.push_back(l.substr(0, l.find('\t', l.find('\t') + 1)));
  EXPECT_EQ(lines, (std::vector<std::string>{"frame\tpass", "0\tmain", "0\tui", "1\tmain"}));
  std::filesystem::remove(path);
  EXPECT_FALSE(PassProfile(render_test::gpu().device).write_to("/nonexistent-dir/x.tsv"));

  const std::vector<ProfileRow> rows = {{0, {{"main", 4, 6, 1}, {"ui", 2, 2, 1}}},
                                        {1, {{"main", 2, 2, 1}}}};
  const auto m = mean_passes(rows);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].pass, "main");
  EXPECT_DOUBLE_EQ(m[0].gpu_ms, 3);
  EXPECT_DOUBLE_EQ(m[0].host_ms, 4);
  EXPECT_DOUBLE_EQ(m[1].gpu_ms, 1);
  EXPECT_EQ(m[1].count, 1u);
}

}  // namespace
}  // namespace kelvview::render

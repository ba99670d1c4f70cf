/*
 * Turns motions and scenes into LightWave's line-based text. `append_keys` writes the key lines
 * for both, so a motion's keys look the same in a file of their own and inline in a scene. Key
 * counts are taken from the lists, while `channels` is written as given and not checked against
 * the values.
 */
#include "support/lw_writer.hpp"

#include <fmt/format.h>

#include "kelv-data/num.hpp"

namespace kelv_test {

namespace {

using kelv_data::num::fmt_f32;
namespace lw = kelv_data::lightwave;

void append_keys(std::string& out, const std::vector<lw::MotionKey>& keys) {
  for (const lw::MotionKey& k : keys) {
    for (size_t i = 0; i < k.values.size(); ++i) out += (i ? " " : "") + fmt_f32(k.values[i]);
    out += fmt::format("\n{} {} {} {} {}\n", fmt_f32(k.frame), fmt_f32(k.linear),
                       fmt_f32(k.tension), fmt_f32(k.continuity), fmt_f32(k.bias));
  }
}

}  // namespace

std::string motion_text(const lw::Motion& m) {
  std::string out = fmt::format("LWMO\n{}\n{}\n{}\n", m.version, m.channels, m.keys.size());
  append_keys(out, m.keys);
  return out;
}

std::string scene_text(const lw::LwScene& s) {
  std::string out = "LWSC\n1\n\n";
  for (const lw::LwObject& o : s.objects) {
    out += fmt::format("LoadObject Objects\\{}.lwo\n", o.name);
    // A motion is either inline or a file reference, so file() is used only when inline_motion()
    // gives null; an empty path leaves out the ObjectMotion line.
    if (const lw::Motion* m = o.motion.inline_motion()) {
      out += fmt::format("ObjectMotion (unnamed)\n{}\n{}\n", m->channels, m->keys.size());
      append_keys(out, m->keys);
    } else if (!o.motion.file()->path.empty()) {
      out += fmt::format("ObjectMotion {}\n", o.motion.file()->path);
    }
    out += fmt::format("EndBehavior {}\n", o.end_behavior);
    if (o.polygon_size) out += fmt::format("PolygonSize {}\n", fmt_f32(*o.polygon_size));
    out += fmt::format("ObjEdgeColor {} {}\n", o.edge_color[0], o.edge_color[1]);
    if (o.unseen_by_rays) out += "UnseenByRays\n";
    out += "ShadowOptions 7\n\n";
  }
  out += fmt::format("FramesPerSecond {}\n", fmt_f32(s.fps));
  return out;
}

}  // namespace kelv_test

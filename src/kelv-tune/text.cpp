/*
 * Turns tune text into changes of live tunable cells and stored shader-constant overrides, and
 * reports what took effect. Each line is tried first as a shader constant, then as a tunable key.
 * Tunables are checked against the registry and their documented range at once, while shader
 * constants are stored unchecked and compared with the catalogue in a second pass. That pass
 * corrects the report, so a per-constant line count travels from the first pass to the second.
 */
#include "kelv-tune/text.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "kelv-data/appdata.hpp"
#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-data/text.hpp"
#include "kelv-tune/overrides.hpp"
#include "kelv-tune/white.hpp"

namespace kelv_tune::tune {
namespace {

// NAME up to its first "::" ends in ".wgsl" and something follows the "::".
bool is_shader_name(std::string_view name, std::string_view& file, std::string_view& constant) {
  // The outputs are views into name and are written only on success. "post/shader.wgsl::X" gives
  // "shader.wgsl" and "X", while "shader.wgsl::" has no constant and is then looked up as a
  // tunable key.
  size_t sep = name.find("::");
  if (sep == std::string_view::npos || sep + 2 >= name.size()) return false;
  if (!name.substr(0, sep).ends_with(".wgsl")) return false;
  file = white::last_component(name.substr(0, sep));
  constant = name.substr(sep + 2);
  return true;
}

std::optional<double> parse_value(std::string_view word) {
  if (word == "true") return 1.0;
  if (word == "false") return 0.0;
  return kelv_data::num::parse_f64(word);
}

const Tunable* find(Registry tunables, std::string_view key) {
  for (const Tunable& t : tunables) {
    // The length test comes first, so the substr below stays in range and the three parts cover
    // the key exactly: "kelv_sim::car::MAX_STEPS" is 13 + 2 + 9 = 24 characters.
    const TunableInfo& info = t.info();
    if (key.size() == info.module_path.size() + 2 + info.name.size() &&
        key.starts_with(info.module_path) && key.substr(info.module_path.size(), 2) == "::" &&
        key.ends_with(info.name))
      return &t;
  }
  return nullptr;
}

// How many lines of one text stored each (file, constant) override.
using ShaderLines = std::map<std::pair<std::string, std::string>, uint64_t, std::less<>>;

// Whether the line applied; `line` is trimmed and not a comment.
bool apply_line(std::string_view line, Registry tunables, ShaderLines& shader_lines) {
  size_t sp = white::find_space(line);
  if (sp == std::string_view::npos) return false;
  std::string_view name = line.substr(0, sp);
  std::string_view value = white::trim(line.substr(sp + white::space_at(line, sp)));

  std::string_view file, constant;
  if (is_shader_name(name, file, constant)) {
    set_wgsl_override(file, constant, value);
    // The store keeps one value per constant, but the report counts lines, so repeats are tallied
    // here for apply_cfg_text to take back.
    ++shader_lines[{std::string(file), std::string(constant)}];
    return true;
  }
  // Without a space word_end is npos and substr takes the whole value; "12 fast" still parses as
  // 12.
  size_t word_end = white::find_space(value);
  auto number = parse_value(value.substr(0, word_end));
  const Tunable* target = find(tunables, name);
  if (target == nullptr || !number) return false;
  auto range = doc_range(target->info().doc);
  // Written as a negated "inside" test because NaN fails both comparisons and is thus rejected. A
  // tunable whose doc has no valid range cannot be set from text.
  if (!range || !(*number >= range->first && *number <= range->second)) return false;
  target->set(*number);
  return true;
}

TuneReport apply_lines(std::string_view text, Registry tunables, ShaderLines& shader_lines) {
  TuneReport report;
  for (const kelv_data::text::Line& raw : kelv_data::text::lines(text)) {
    const std::string_view line = white::trim(raw.text);
    if (line.empty() || line.front() == '#') continue;
    if (apply_line(line, tunables, shader_lines)) {
      ++report.applied;
    } else {
      report.not_applied.emplace_back(line);
    }
  }
  return report;
}

}  // namespace

TuneReport apply_text(std::string_view text, Registry tunables) {
  ShaderLines shader_lines;
  return apply_lines(text, tunables, shader_lines);
}

std::optional<std::filesystem::path> cfg_path() {
  auto dir = kelv_data::appdata::program_dir();
  if (!dir) return std::nullopt;
  return *dir / "tune.cfg";
}

std::vector<std::string> apply_cfg_text(std::string_view text, const std::filesystem::path& path,
                                        Registry tunables, catalogue::Catalogue constants) {
  ShaderLines shader_lines;
  TuneReport report = apply_lines(text, tunables, shader_lines);
  // Runs after all lines are applied and walks the whole store, so overrides stored before this
  // text are checked too.
  for (const WgslOverride& o : wgsl_overrides()) {
    if (catalogue::is_wgsl_constant(constants, o.file, o.constant)) continue;
    set_wgsl_override(o.file, o.constant, std::nullopt);
    // Every line that stored the dropped override counted as applied; none of
    // them is active now. (Two lines of one constant leave one entry.)
    auto lines = shader_lines.find(std::pair{o.file, o.constant});
    // Two lines for one unknown constant added 2 to applied, so 2 come off, yet only one entry is
    // reported below. An override that did not come from this text has no tally and leaves the
    // count alone.
    if (lines != shader_lines.end()) report.applied -= lines->second;
    report.not_applied.push_back(fmt::format("{}::{} {}", o.file, o.constant, o.value));
  }
  std::vector<std::string> lines;
  // The summary comes first and is present even when nothing applied, with a count of 0.
  lines.push_back(
      fmt::format("tune: {} tuning override(s) active from {}", report.applied, path.string()));
  for (const std::string& entry : report.not_applied)
    lines.push_back(
        fmt::format("tune: not applied (no such tunable here, or a bad value): {}", entry));
  return lines;
}

void load_overrides(Registry tunables, catalogue::Catalogue constants) {
  auto path = cfg_path();
  if (!path) return;
  auto read = kelv_data::files::read_text_limited(*path, kelv_data::files::TEXT_CAP);
  if (!read) return;
  const std::string& text = *read;
  // Checked before the first line is applied, so a file that is not UTF-8 changes no cell and no
  // override.
  if (!white::valid_utf8(text)) return;
  for (const std::string& line : apply_cfg_text(text, *path, tunables, constants))
    kelv_data::say::line(stdout, line);
  std::fflush(stdout);
}

}  // namespace kelv_tune::tune

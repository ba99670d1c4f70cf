#pragma once
// Hand fixes: single points of a car's finished generated body moved by small
// measured amounts. An outside editing tool writes them; the game reads and
// applies them to the body's vertices (scene frame) after the centre shift
// and before the drop.
//
// File "remaster/cars/car{:02}.fix", UTF-8, in lines (LF ends a line, a CR
// before it is dropped, numbered from 1). Each line is one of:
//   blank                         skipped
//   # comment                     skipped (comments only on lines of their own)
//   at=x,y,z by=dx,dy,dz          a fix (exactly two words, finite numbers)
//   # stale at=... by=...         a fix the tool found no point for at the
//                                 last import; read as an ordinary fix
// A fix (at, by) belongs to the body point (at.x, at.y, -at.z) and moves it by
// (by.x, by.y, -by.z).
//
// Messages: "line {}: cannot read {} (want at=x,y,z by=dx,dy,dz)" (the line
// quoted and escaped), "line {}: more than 65536 fixes"; the loader prints
// "car{:02}: {} body fixes from {}", "{}: {}" (path, problem) and
// "{}: larger than 1048576 bytes" (unless told not to print: a later car of
// a scene load that drives the same model), and stops the program with
// "embedded car{:02}.fix: {}" for a broken built-in text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::bodyfix {

// A fix moves the nearest body point within this distance (m); also the edge
// of the search grid's cells.
inline constexpr float MATCH_RADIUS = 2e-3f;
// Most fixes in one list.
inline constexpr size_t MAX_FIXES = 65536;

// The values of the pieces of a text cut at every separator, each read whole
// as a finite f32; none when a piece is not one (an empty text is one empty
// piece).
std::optional<std::vector<float>> split_f32(std::string_view text, char sep);

// The three numbers of an "at=" or "by=" word without its prefix; none for an
// absent text, a piece that is not a finite number, or a count other than 3.
std::optional<Vec3> parse_triple(std::optional<std::string_view> text);

// Every fix of a text, or its first problem.
kelv_data::Result<std::vector<BodyFix>> parse(std::string_view text);

// The built-in fix text of car 1..10 (comments only), or none.
std::optional<std::string_view> builtin_text(uint32_t car);

// Car n's fixes; never fails (see the file comment for what it prints).
std::vector<BodyFix> load(const std::filesystem::path& game, uint32_t car, bool print = true);

// Moves the body points the fixes name and turns the shading normals of the
// vertices around them; the list holds whole triangles.
FixReport apply(std::vector<mesh::Vertex>& vertices, const std::vector<BodyFix>& fixes);

// "at=%.6f,%.6f,%.6f by=%.6f,%.6f,%.6f" of the stored values.
std::string text(const BodyFix& fix);
// "fixes {matched} of {total}", then ", {} stale" when any is stale.
std::string text(const FixReport& report);

}  // namespace kelvview::procgen::bodyfix

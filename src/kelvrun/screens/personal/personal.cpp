/*
 * Turns driving statistics into display-ready cards and table rows, steps the driver and paint
 * colours, and adds finish effects to a swatch mesh. The statistics functions read one
 * DrivingStats and return finished strings, so their callers only place text. The colour functions
 * share one squared-distance search: a colour is first matched to its nearest strip cell or
 * palette entry, and the step then moves from there. The finish effects are drawn on top of a
 * swatch that has already been filled, and repeat exactly for equal arguments.
 */
#include "kelvrun/screens/personal/personal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kelv-data/text.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvview/ui/palette.hpp"

namespace kelvrun::screens::personal {

using namespace menu_modern;

namespace {

// Zero takes the plural form, as in "0 OVERTAKES".
const char* plural(uint32_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

// The favourite track: most plays, then the larger distance, then the later
// name.
const std::pair<const std::string, stats::TrackStats>* favourite(const stats::DrivingStats& s) {
  // The result points into s.tracks, so it is valid only while those statistics stay unchanged. It
  // is null when no track has been played.
  const std::pair<const std::string, stats::TrackStats>* best = nullptr;
  for (const auto& entry : s.tracks) {
    // A track can have an entry without a play; such an entry cannot become the favourite.
    if (entry.second.plays == 0) continue;
    // With equal plays and equal distance, the >= lets the entry met later replace the earlier
    // one. std::strong_order gives a total order on doubles, so even a NaN distance compares
    // consistently.
    if (!best || entry.second.plays > best->second.plays ||
        (entry.second.plays == best->second.plays &&
         std::strong_order(entry.second.distance, best->second.distance) >= 0))
      best = &entry;
  }
  return best;
}

// Same width as a lap under 100 minutes from lap_text, such as "01:23.456".
constexpr const char* NO_LAP = "--:--.---";

}  // namespace

std::string hms(double seconds) {
  uint64_t s = 0;
  // NaN fails the first test and leaves 0. The large constant is 2^64: converting a double of that
  // size or more to uint64_t is undefined, hence the cap before the cast. 3725.9 becomes 3725 and
  // prints as "1:02:05".
  if (seconds > 0) s = seconds >= 18446744073709551615.0 ? UINT64_MAX : uint64_t(seconds);
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// 83456 ms gives "01:23.456"; 6000000 ms gives "100:00.000", since the minutes field widens
// instead of wrapping.
std::string lap_text(uint32_t ms) {
  return fmt::format("{:02}:{:02}.{:03}", ms / 60000, ms / 1000 % 60, ms % 1000);
}

std::array<CareerCard, CAREER_CARDS> career_cards(const stats::DrivingStats& s,
                                                  const CarName& car_name) {
  // The index decides the place on the page: draw_career puts cards 0 to 3 in the left column and
  // 4 to 7 in the right one.
  std::array<CareerCard, CAREER_CARDS> c;
  c[0] = {fmt::format("{}", s.races), "", "RACES FINISHED", "", FLAG};
  c[1] = {hms(s.driving_time), "PLAY TIME " + hms(s.play_time), "TIME RACING", "", TIMER};
  c[2] = {fmt::format("{:.1f}", s.distance / 1000.0),
          fmt::format("{} {}", s.overtakes, plural(s.overtakes, "OVERTAKE", "OVERTAKES")),
          "DISTANCE", "KM", ROUTE};
  const auto fav = favourite(s);
  c[3] = {
      fav ? upper(fav->first) : "--",
      fav ? fmt::format("{} {}", fav->second.plays, plural(fav->second.plays, "VISIT", "VISITS"))
          : "",
      "FAVOURITE",
      "",
      FLAG,
      true};
  const std::pair<const std::string, stats::TrackStats>* fastest = nullptr;
  // The strict comparison keeps the first track met when two laps tie, the reverse of favourite().
  // Tracks without a best lap are passed over before their time is read.
  for (const auto& entry : s.tracks)
    if (entry.second.best_lap &&
        (!fastest || entry.second.best_lap->ms < fastest->second.best_lap->ms))
      fastest = &entry;
  c[4] = {fastest ? lap_text(fastest->second.best_lap->ms) : NO_LAP,
          fastest
              ? upper(fastest->first) + " \u00b7 " + upper(car_name(fastest->second.best_lap->car))
              : "--",
          "FASTEST LAP", "", TIMER};
  // The top speed is optional, so both the figure and its note need a fallback. The drift and jump
  // cards below hold plain numbers and show zero instead.
  c[5] = {
      s.top_speed ? fmt::format("{:.0f}", s.top_speed->speed) : "--",
      s.top_speed ? upper(s.top_speed->track) + " \u00b7 " + upper(car_name(s.top_speed->car)) : "",
      "TOP SPEED", "KM/H", GAUGE};
  c[6] = {fmt::format("{:.0f}", s.longest_drift),
          fmt::format("{:.1f} KM DRIFTED IN ALL", s.drift_distance / 1000.0), "LONGEST DRIFT", "M",
          ROUTE};
  c[7] = {fmt::format("{:.2f}", s.longest_jump),
          fmt::format("{} {} \u00b7 {:.0f} S IN THE AIR", s.jumps, plural(s.jumps, "JUMP", "JUMPS"),
                      s.air_time),
          "LONGEST JUMP", "S", ROUTE};
  return c;
}

RecordsTable records_table(const stats::DrivingStats& s, std::span<const std::string> tracks,
                           std::span<const std::pair<uint32_t, std::string>> cars, size_t subtab) {
  using Cell = RecordCell;
  // Any sub-tab other than 0 gives the car list.
  const bool circuits = subtab == 0;
  RecordsTable t;
  // draw_records pairs cell j of a row with heading j, so every driven row has to push nine cells
  // in this order. A heading added here needs a cell in both the track and the car branch.
  t.headings = {{"#", 22},
                {circuits ? "CIRCUIT" : "CAR", 62},
                {circuits ? "VISITS" : "RACES", 300},
                {circuits ? "FINISHED" : "", 390},
                {"BEST LAP", 500},
                {circuits ? "WITH" : "ON", 640},
                {"DISTANCE", 790},
                {"TIME", 900},
                {"SHARE OF TIME", 990}};

  // One entry per listed row: its name and its statistics (or none).
  struct Listed {
    std::string name;
    // At most one of the two pointers is set. Both null means the row has no statistics and is
    // listed as not driven.
    const stats::TrackStats* track = nullptr;
    const stats::CarStats* car = nullptr;
  };
  std::vector<Listed> listed;
  if (circuits) {
    for (const std::string& name : tracks) {
      Listed l{name};
      // Names are compared in lower case, so installed names and recorded names may differ in
      // case. If two records differ only in case, the first one met is used.
      const std::string key = kelv_data::text::lower(name);
      for (const auto& [tname, ts] : s.tracks)
        if (kelv_data::text::lower(tname) == key) {
          l.track = &ts;
          break;
        }
      listed.push_back(l);
    }
  } else {
    // The span is read-only, so a copy is sorted. The stable sort keeps the given order for cars
    // that share a number.
    std::vector<std::pair<uint32_t, std::string>> sorted(cars.begin(), cars.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, name] : sorted) {
      const auto it = s.cars.find(number);
      listed.push_back({name, nullptr, it == s.cars.end() ? nullptr : &it->second});
    }
  }
  // The bars are scaled to the longest time among the listed rows, not to the sum: times of 50 and
  // 200 give fractions 0.25 and 1.
  double largest = 0;
  for (const Listed& l : listed)
    if (l.track || l.car) largest = std::max(largest, l.track ? l.track->time : l.car->time);

  const auto fav = favourite(s);
  const std::string fav_key = fav ? kelv_data::text::lower(fav->first) : std::string();
  const auto car_label = [&](uint32_t number) {
    for (const auto& [n, name] : cars)
      if (n == number) return upper(name);
    return fmt::format("#{}", number);
  };
  for (size_t i = 0; i < listed.size(); ++i) {
    const Listed& l = listed[i];
    RecordRow row;
    row.cells.push_back({Cell::Text{fmt::format("{}", i + 1)}});
    // An undriven row stops after three cells. The drawing loop is bounded by the shorter of cells
    // and headings, so the rest of the row stays blank.
    if (!l.track && !l.car) {
      row.cells.push_back({Cell::Name{upper(l.name), std::nullopt}});
      row.cells.push_back({Cell::Text{"NOT DRIVEN YET"}});
      row.dim = true;
      t.rows.push_back(std::move(row));
      continue;
    }
    const double distance = l.track ? l.track->distance : l.car->distance;
    const double time = l.track ? l.track->time : l.car->time;
    std::optional<uint32_t> best;
    std::string detail = "--";
    if (l.track) {
      const bool is_fav = fav && kelv_data::text::lower(l.name) == fav_key;
      row.cells.push_back(
          {Cell::Name{upper(l.name), is_fav ? std::optional<std::string>("FAV") : std::nullopt}});
      row.cells.push_back({Cell::Text{fmt::format("{}", l.track->plays)}});
      row.cells.push_back({Cell::Text{fmt::format("{}", l.track->races)}});
      if (l.track->best_lap)
        best = l.track->best_lap->ms, detail = car_label(l.track->best_lap->car);
    } else {
      row.cells.push_back({Cell::Name{upper(l.name), std::nullopt}});
      row.cells.push_back({Cell::Text{fmt::format("{}", l.car->races)}});
      // The car table has no fourth figure; the empty cell keeps the lap and everything after it
      // under the right headings.
      row.cells.push_back({Cell::Empty{}});
      if (l.car->best_lap) best = l.car->best_lap->ms, detail = upper(l.car->best_lap->track);
    }
    row.cells.push_back({Cell::Text{best ? lap_text(*best) : NO_LAP}});
    row.cells.push_back({Cell::Detail{detail}});
    row.cells.push_back({Cell::Text{fmt::format("{:.1f} KM", distance / 1000.0)}});
    row.cells.push_back({Cell::Text{hms(time)}});
    // If all listed times are zero, the test avoids dividing zero by zero and the bar stays empty.
    row.cells.emplace_back().cell.emplace<Cell::Bar>(largest > 0 ? float(time / largest) : 0.0f);
    t.rows.push_back(std::move(row));
  }
  return t;
}

// ---- swatches ----

namespace {

struct Named {
  const char* name;
  Rgb colour;
};
// These are names to match against, not colours to offer. Two swatches can end up with the same
// name, and on equal distance the earlier entry wins.
constexpr std::array<Named, 10> SWATCH_NAMES = {{
    {"Black", {0x00, 0x00, 0x00}},
    {"Moss", {0x3c, 0x7b, 0x3c}},
    {"Olive", {0x4e, 0x46, 0x0d}},
    {"Oxblood", {0x47, 0x0d, 0x0e}},
    {"Navy", {0x0d, 0x0c, 0x8c}},
    {"Green", {0x3b, 0x8e, 0x47}},
    {"Cobalt", {0x2a, 0x51, 0xfd}},
    {"Ice", {0xa3, 0xfa, 0xfa}},
    {"Gold", {0xc9, 0xa7, 0x26}},
    {"Violet", {0x62, 0x2e, 0xea}},
}};

// The squared distance is enough for comparing. Its maximum is 3 * 255 * 255 = 195075, well inside
// int32_t.
int32_t distance(const Rgb& a, const Rgb& b) {
  int32_t d = 0;
  for (size_t i = 0; i < 3; ++i) d += (int32_t(a[i]) - b[i]) * (int32_t(a[i]) - b[i]);
  return d;
}

// Gives the first index on ties, which colour_swatches relies on to drop duplicates. An empty list
// also gives 0, so a caller has to check for that before indexing.
template <typename List, typename Get>
size_t nearest(const List& list, const Rgb& c, Get get) {
  size_t best = 0;
  int32_t best_d = std::numeric_limits<int32_t>::max();
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t d = distance(get(list[i]), c);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

bool near_black(const Rgb& c) {
  return c[0] < 16 && c[1] < 16 && c[2] < 16;
}

}  // namespace

std::vector<Swatch> colour_swatches(std::span<const Rgb, STRIP_CELLS> strip) {
  std::vector<Swatch> out;
  for (size_t i = 0; i < STRIP_CELLS; ++i) {
    const Rgb& c = strip[i];
    // An exact copy of an earlier cell finds that earlier cell at distance 0, so its own index
    // fails the test and only the first copy is kept.
    if (nearest(strip, c, [](const Rgb& x) { return x; }) != i) continue;
    // Only the first near-black cell becomes a swatch. Cell 0 passes both tests whatever its
    // colour, so the result has at least one swatch.
    if (near_black(c) &&
        std::ranges::any_of(out, [](const Swatch& s) { return near_black(s.colour); }))
      continue;
    out.push_back(
        {SWATCH_NAMES[nearest(SWATCH_NAMES, c, [](const Named& n) { return n.colour; })].name, i,
         c});
  }
  return out;
}

std::string colour_name(std::span<const Rgb, STRIP_CELLS> strip, std::span<const Swatch> swatches,
                        const Rgb& colour) {
  // Finds the first equal cell, the same one that colour_swatches keeps among duplicates, so the
  // indices can be compared.
  const auto it = std::find(strip.begin(), strip.end(), colour);
  if (it == strip.end()) return "Custom";
  const size_t index = size_t(it - strip.begin());
  for (const Swatch& s : swatches)
    if (s.index == index) return s.name;
  // Reached by a near-black cell that got no swatch of its own; it takes the first swatch's name.
  return swatches.empty() ? std::string("Custom") : swatches.front().name;
}

std::optional<uint32_t> step_driver_colour(std::span<const Rgb, STRIP_CELLS> strip, Rgb& colour,
                                           bool forward) {
  const auto swatches = colour_swatches(strip);
  const size_t index = nearest(strip, colour, [](const Rgb& x) { return x; });
  // Stays 0 when the nearest cell was dropped as a second near-black, so stepping then starts from
  // the first swatch.
  size_t pos = 0;
  for (size_t i = 0; i < swatches.size(); ++i)
    if (swatches[i].index == index) pos = i;
  // The ends do not wrap. Writing the test as pos + 1 also avoids subtracting from an unsigned
  // size.
  if (forward ? pos + 1 >= swatches.size() : pos == 0) return CURSOR_END;
  colour = swatches[forward ? pos + 1 : pos - 1].colour;
  return std::nullopt;
}

size_t palette(const Rgb& colour) {
  const auto& p = kelvview::ui::colour_palette();
  // With no entry or just one there is nothing to search. The 0 is a usable index only if the
  // palette is not empty, which step_paint checks itself.
  if (p.size() < 2) return 0;
  return nearest(p, colour, [](const kelvview::ui::PaletteColour& e) { return e.rgb; });
}

std::optional<uint32_t> step_paint(Rgb& colour, bool forward) {
  const auto& p = kelvview::ui::colour_palette();
  // A paint outside the palette counts as its nearest entry, so a step lands on that entry's
  // neighbour and not on the entry itself.
  const size_t at = palette(colour);
  if (p.empty() || (forward ? at + 1 >= p.size() : at == 0)) return CURSOR_END;
  colour = p[forward ? at + 1 : at - 1].rgb;
  return std::nullopt;
}

// ---- finish effects ----

std::array<float, 3> pearl_tint(const Rgb& paint) {
  const float c[3] = {paint[0] / 255.0f, paint[1] / 255.0f, paint[2] / 255.0f};
  // A grey lies on the rotation axis and would not change when turned, so it is first pushed off
  // along SEED_DIR. The push fades out as mx - mn reaches 0.25 and is zero for black. Mid grey 128
  // gives k of about 0.60 and moves to about (0.74, 0.35, 0.41).
  const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
  const float k =
      PEARL_SEED * std::min(mx, 1.0f) * (1.0f - std::clamp(4.0f * (mx - mn), 0.0f, 1.0f));
  const std::array<float, 3> v = {c[0] + SEED_DIR[0] * k, c[1] + SEED_DIR[1] * k,
                                  c[2] + SEED_DIR[2] * k};
  // Rodrigues' rotation about the unit grey axis a = (1, 1, 1) / sqrt(3).
  const float a = 1.0f / std::sqrt(3.0f);
  const float cs = std::cos(PEARL_TURN), sn = std::sin(PEARL_TURN);
  const std::array<float, 3> cross = {a * (v[2] - v[1]), a * (v[0] - v[2]), a * (v[1] - v[0])};
  const float dot = a * (v[0] + v[1] + v[2]);
  std::array<float, 3> out;
  // The turn can leave the 0 to 1 range: pure red comes out near (0.88, 0.38, -0.27), and the
  // clamp sets the blue to 0.
  for (size_t i = 0; i < 3; ++i)
    out[i] = std::clamp(v[i] * cs + cross[i] * sn + a * dot * (1.0f - cs), 0.0f, 1.0f);
  return out;
}

uint32_t flake_count(uint8_t finish, float w, float h, float s) {
  if (finish == 0) return 0;
  const bool metallic = finish == 1;
  // Dividing by s * s makes the count independent of the window size. A 17 x 17 design px swatch
  // gets 12 metallic flakes (289 / 24) or 5 pearl ones (289 / 60); very small swatches still get 4
  // or 3.
  const float area = w * h / (s * s * (metallic ? 24.0f : 60.0f));
  return std::max(uint32_t(std::lround(area)), metallic ? 4u : 3u);
}

void draw_finish_effect(kelvview::ui::vector::Mesh& mesh, float s, float px, uint8_t finish,
                        const Rgb& paint, float x, float y, float w, float h, float r,
                        uint32_t seed, float opacity) {
  using kelvview::ui::vector::Colour;
  using kelvview::ui::vector::Point;
  // Also protects t_at below, which divides by w and h.
  if (finish == 0 || w <= 0 || h <= 0) return;
  const bool metallic = finish == 1;
  const float o = opacity;
  // Position along the diagonal: 0 at the top left corner, 1 at the bottom right. The gradients
  // below all run on it.
  const auto t_at = [&](Point p) {
    return std::clamp(((p[0] - x) / w + (p[1] - y) / h) / 2.0f, 0.0f, 1.0f);
  };
  const auto outline = kelvview::ui::vector::rounded_rect(x, y, w, h, r);
  if (metallic) {
    // The highlight ends at 0.46, exactly where the shade in the next fill begins, so the two do
    // not overlap.
    mesh.fill_with(
        outline,
        [&](Point p) {
          return Colour{1, 1, 1, std::max(1.0f - t_at(p) / 0.46f, 0.0f) * o * 0.55f};
        },
        px);
    mesh.fill_with(
        outline,
        [&](Point p) {
          return Colour{0, 0, 0, std::max((t_at(p) - 0.46f) / 0.54f, 0.0f) * o * 0.42f};
        },
        px);
  } else {
    const auto tint = pearl_tint(paint);
    mesh.fill_with(
        outline,
        [&](Point p) {
          // The tint starts at 0.2 and rises by a smoothstep: at position 0.6, e is 0.5 and the
          // tint has half of its full strength.
          const float e = std::clamp((t_at(p) - 0.2f) / 0.8f, 0.0f, 1.0f);
          return Colour{tint[0], tint[1], tint[2], o * 0.9f * e * e * (3.0f - 2.0f * e)};
        },
        px);
    mesh.fill_with(
        outline,
        [&](Point p) {
          return Colour{1, 1, 1, std::max(1.0f - t_at(p) / 0.4f, 0.0f) * o * 0.32f};
        },
        px);
  }
  // Flakes from a xorshift generator seeded per swatch.
  uint32_t state = seed * 0x9E3779B9u ^ (metallic ? 0x85EBCA6Bu : 0xC2B2AE35u);
  // A xorshift state of zero would stay zero and put every flake in the same place.
  if (state == 0) state = 1;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state >> 16) / 65535.0f;
  };
  const float size = metallic ? std::max(0.6f * s, 0.75f) : std::max(0.5f * s, 0.7f);
  const uint32_t n = flake_count(finish, w, h, s);
  for (uint32_t i = 0; i < n; ++i) {
    // Three draws per flake, in this order. Changing their number or order moves the flakes of
    // every seed.
    const float u = next(), v = next(), q = next();
    // Half the corner radius is kept free on each side, which holds the flakes back from the
    // rounded corners.
    const float fx = x + r / 2 + u * (w - r - size), fy = y + r / 2 + v * (h - r - size);
    const float alpha = (metallic ? 0.08f + 0.22f * q : 0.06f + 0.16f * q) * o;
    const Point square[4] = {{fx, fy}, {fx + size, fy}, {fx + size, fy + size}, {fx, fy + size}};
    mesh.fill(square, Colour{1, 1, 1, alpha}, 0.0f);
  }
}

}  // namespace kelvrun::screens::personal

/*
 * Times the sections of a frame with GPU timestamps and turns finished frames into rows of
 * per-pass totals. begin and end note slot numbers in the current frame; end_frame moves that
 * frame to a pending queue, which is drained from the front so that rows keep frame order. Query
 * sets travel with their frame and return to a free list once read. Rows go to the open file or
 * wait for take_rows, and the free functions average or print them.
 */
#include "kelvview/render/pass_profile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace kelvview::render {

PassProfile::PassProfile(gpu::Device device) : device_(std::move(device)) {}

// Starts the record on first use, so a frame with neither a section nor own_cpu gets no number and
// no row.
PassProfile::FrameRecord& PassProfile::current() {
  if (current_) return *current_;
  FrameRecord f;
  f.frame = next_frame_++;
  if (!free_.empty()) {
    f.set = std::move(free_.back());
    free_.pop_back();
  } else if (pending_.size() + 1 >= FRAMES) {
    // The oldest frame's answers are late: its set is taken over.
    f.set = std::move(pending_.front().set);
    pending_.pop_front();
    ++dropped_;
  } else {
    f.set = device_.create_query_set({.label = "pass profile", .count = SLOTS});
  }
  current_ = std::move(f);
  return *current_;
}

void PassProfile::begin(gpu::CommandEncoder& encoder) {
  FrameRecord& f = current();
  // The SLOTS entry keeps begin and end paired: the matching end pops it and writes nothing,
  // instead of closing an outer section.
  if (f.used >= SLOTS) {
    f.open.push_back(SLOTS);  // no room: the section is not timed
    return;
  }
  encoder.write_timestamp(f.set, f.used);
  f.open.push_back(f.used++);
}

void PassProfile::end(gpu::CommandEncoder& encoder, std::string_view pass) {
  if (!current_ || current_->open.empty()) return;
  FrameRecord& f = *current_;
  const uint32_t first = f.open.back();
  f.open.pop_back();
  if (first >= SLOTS || f.used >= SLOTS) return;
  encoder.write_timestamp(f.set, f.used);
  f.sections.push_back({first, f.used++, std::string(pass)});
}

// Builds the row locally and gives up at the first unread timestamp, so a retry in a later
// end_frame starts afresh and no pass is summed twice.
bool PassProfile::collect(const FrameRecord& f) {
  ProfileRow row{.frame = f.frame, .passes = {}};
  for (const Section& s : f.sections) {
    const auto a = f.set.read(s.begin), b = f.set.read(s.end);
    if (!a || !b) return false;
    auto it = std::find_if(row.passes.begin(), row.passes.end(),
                           [&](const PassTime& p) { return p.pass == s.pass; });
    if (it == row.passes.end()) it = row.passes.insert(row.passes.end(), {s.pass, 0, 0, 0});
    // Clocks that run backwards between two writes count as no time.
    it->gpu_ms += double(b->gpu_ns > a->gpu_ns ? b->gpu_ns - a->gpu_ns : 0) / 1e6;
    it->host_ms += double(b->host_ns > a->host_ns ? b->host_ns - a->host_ns : 0) / 1e6;
    ++it->count;
  }
  if (f.own_cpu_ms) row.passes.push_back({std::string(OWN_CPU), 0, *f.own_cpu_ms, 1});
  rows_.push_back(std::move(row));
  return true;
}

void PassProfile::own_cpu(double ms) {
  current().own_cpu_ms = ms;
}

void PassProfile::end_frame() {
  if (current_) {
    current_->open.clear();
    pending_.push_back(std::move(*current_));
    current_.reset();
  }
  while (!pending_.empty() && collect(pending_.front())) {
    free_.push_back(std::move(pending_.front().set));
    pending_.pop_front();
  }
  // Rows collected before write_to and not yet taken are written here too.
  if (out_.is_open() && !rows_.empty()) {
    out_ << profile_lines(rows_);
    out_.flush();
    rows_.clear();
  }
}

bool PassProfile::write_to(const std::filesystem::path& path) {
  out_ = std::ofstream(path, std::ios::binary | std::ios::trunc);
  out_ << PROFILE_HEADER;
  out_.flush();
  return bool(out_);
}

std::vector<ProfileRow> PassProfile::take_rows() {
  return std::exchange(rows_, {});
}

std::vector<PassTime> mean_passes(std::span<const ProfileRow> rows) {
  std::vector<PassTime> out;
  for (const ProfileRow& r : rows)
    for (const PassTime& p : r.passes) {
      auto it =
          std::find_if(out.begin(), out.end(), [&](const PassTime& o) { return o.pass == p.pass; });
      if (it == out.end()) it = out.insert(out.end(), {p.pass, 0, 0, 0});
      it->gpu_ms += p.gpu_ms;
      it->host_ms += p.host_ms;
      it->count += p.count;
    }
  // Divides by the number of rows, not by count, which stays a sum: 2 ms in one of four rows gives
  // 0.5 ms. Without rows, out is empty and no division happens.
  for (PassTime& p : out) {
    p.gpu_ms /= double(rows.size());
    p.host_ms /= double(rows.size());
  }
  return out;
}

std::vector<std::pair<std::string, double>> profile_counters(std::span<const ProfileRow> rows) {
  std::vector<std::pair<std::string, double>> out;
  for (const PassTime& p : mean_passes(rows)) {
    out.emplace_back(p.pass + "_gpu_ms", p.gpu_ms);
    out.emplace_back(p.pass + "_host_ms", p.host_ms);
  }
  return out;
}

std::string profile_lines(std::span<const ProfileRow> rows) {
  std::string out;
  for (const ProfileRow& r : rows)
    for (const PassTime& p : r.passes)
      out += fmt::format("{}\t{}\t{:.3f}\t{:.3f}\n", r.frame, p.pass, p.gpu_ms, p.host_ms);
  return out;
}

}  // namespace kelvview::render

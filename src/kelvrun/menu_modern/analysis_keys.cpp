// The lap analysis screen's texts (notices, lap times, kinds) and its key
// handler with the lap picker and the keep-a-copy action.

#include <algorithm>

#include <fmt/format.h>

#include "kelv-data/text.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::analysis {

using analysis_data::LapKind;
using controls::KeyCode;
namespace sound = front::sound;
namespace icon = kelvview::ui::font::icon;
namespace fs = std::filesystem;

// Minutes appear only from 60000 ms on: 59999 gives "59.999", 60000 gives "1:00.000" and 83456
// gives "1:23.456". There is no hours part, so 3600000 gives "60:00.000".
std::string lap_time_text(std::optional<uint32_t> ms) {
  if (!ms) return "no lap";
  const uint32_t s = *ms / 1000, milli = *ms % 1000;
  if (*ms <= 59999) return fmt::format("{}.{:03}", s, milli);
  return fmt::format("{}:{:02}.{:03}", s / 60, s % 60, milli);
}

// Builds the sentence in pieces. The file name always comes first, so each text that follows
// starts with its own space or colon. The flag is true for the file, lap times, tracks and source
// folder that have a piece to themselves, and false for the running text.
std::vector<NoticeSpan> notice_spans(const AnalysisNotice& n) {
  using K = AnalysisNotice::Kind;
  std::vector<NoticeSpan> out{{n.file, true}};
  switch (n.kind) {
    case K::OlderPhysics:
      out.push_back(
          {fmt::format(
               " was recorded with older car physics: replayed today it no longer drives "
               "the same race (the recorded {} was ",
               n.which == analysis_data::SourceError::Which::RaceTime ? "race time" : "best lap"),
           false});
      out.push_back({lap_time_text(n.recorded), true});
      out.push_back({", the replay gives ", false});
      out.push_back({lap_time_text(n.replayed), true});
      out.push_back({"). It cannot be compared.", false});
      break;
    case K::NotUsable:
      out.push_back({n.damaged
                         ? " looks like a Kelvrun recording, but it is damaged. Nothing was loaded."
                         : " is not a Kelvrun ghost (.ghl), race replay (.krr) or demo (.QDE). "
                           "Nothing was loaded.",
                     false});
      break;
    case K::WrongTrack:
      out.push_back({" is a lap of ", false});
      out.push_back({n.file_track, true});
      out.push_back({". Only laps of ", false});
      out.push_back({n.chosen_track, true});
      out.push_back({fmt::format(" can be compared with side {}. Pick a file of the same track.",
                                 KEY[n.other_side ? 1 : 0]),
                     false});
      break;
    case K::Failed:
      out.push_back({fmt::format(": {}. Nothing was loaded.", n.text), false});
      break;
    case K::KeepCopy:
      out.push_back({" came from ", false});
      out.push_back({n.folder_text, true});
      // The folder name is used twice, as it stands for the folder and in lower case for its
      // contents: "Ghosts" gives "your Ghosts folder" and "Your own ghosts".
      out.push_back({fmt::format(". Keep a copy in your {} folder, so it is in the list next "
                                 "time? Your own {} are never overwritten.",
                                 n.folder_name, kelv_data::text::lower(n.folder_name)),
                     false});
      break;
    case K::CopyFailed:
      out.push_back({fmt::format(" could not be copied into your {} folder ({}). The lap is "
                                 "still loaded.",
                                 n.folder_name, n.text),
                     false});
      break;
  }
  return out;
}

// The order matters: notice_key takes button 0 of a KeepCopy notice as the wish to keep the file.
std::vector<NoticeButton> notice_buttons(const AnalysisNotice& n) {
  if (n.kind == AnalysisNotice::Kind::KeepCopy)
    return {{icon::SAVE, "KEEP A COPY"}, {icon::CIRCLE_X, "NOT NOW"}};
  return {{icon::CHECK, "OK"}};
}

// Demo leaves the switch to reach the shared return, where a lap without a number is shown as L0.
std::string kind_text(const CompareLap& lap) {
  switch (lap.kind) {
    case LapKind::Ghost:
      return "GHOST";
    case LapKind::Replay:
      return "RACE REPLAY";
    case LapKind::Demo:
      break;
  }
  return fmt::format("DEMO \xC2\xB7 L{}", lap.lap_number.value_or(0));
}

// Finds the list row of the lap loaded on a side. The path must match, and a row that names a car
// must also match the side's lap index, which tells apart rows sharing one path. A row without a
// car matches by path alone.
std::optional<size_t> find_row(std::span<const LapRow> rows, const AnalysisSide& side) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].path.compare(side.path) != 0) continue;
    if (rows[i].car && *rows[i].car != side.lap.index) continue;
    return i;
  }
  return std::nullopt;
}

// Gives the first visible entry of the picker. One entry beyond the laps is counted, the one that
// asks for the file dialog. Up to three entries stay above the cursor, and the window stops at the
// end of the list: with 20 rows, and were PICK_ROWS 8, cursor 10 gives 7 and cursor 19 gives 13.
size_t picker_first(size_t rows, size_t cursor) {
  const size_t entries = rows + 1;
  const size_t last_first = entries > PICK_ROWS ? entries - PICK_ROWS : 0;
  return std::min(last_first, cursor > 3 ? cursor - 3 : 0);
}

namespace {

bool is_confirm(KeyCode k) {
  return k == KeyCode::Enter || k == KeyCode::Space || k == KeyCode::NumpadEnter;
}
bool is_back(KeyCode k) {
  return k == KeyCode::Escape || k == KeyCode::Backspace;
}
bool is_arrow(KeyCode k) {
  return k == KeyCode::ArrowLeft || k == KeyCode::ArrowRight || k == KeyCode::ArrowUp ||
         k == KeyCode::ArrowDown;
}

// Copies the offered file into the player's folder of its kind.
void keep_copy(front::Game& game, const fs::path& p) {
  analysis_data::AnalysisData& a = *game.analysis;
  // Only a file whose recording is already analysed can be kept, as its kind and track decide the
  // folder and name.
  const auto it = a.analysed.find(p);
  if (it == a.analysed.end()) return;
  // Holds the recording on its own, since erasing the entry for p below makes the iterator
  // invalid.
  const analysis_data::SharedRecording rec = it->second;
  std::optional<fs::path> folder;
  std::string folder_name;
  switch (rec->set.kind) {
    case LapKind::Ghost:
      folder = hiscore::ghosts_dir(game.prefs->keep_data);
      folder_name = "Ghosts";
      break;
    case LapKind::Replay:
      folder = hiscore::replays_dir(game.prefs->keep_data);
      folder_name = "Replays";
      break;
    case LapKind::Demo:
      folder = hiscore::demos_dir(game.prefs->keep_data);
      folder_name = "Demos";
      break;
  }
  // With no folder for this kind the function ends quietly: no copy, no notice, and the lap stays
  // loaded from its old path.
  if (!folder) return;
  std::string name = replays::file_name(p);
  if (rec->set.kind == LapKind::Replay) {
    // Replays get a prefix made from their track unless the name already starts with it. Only the
    // file name is lowered for this test, so it relies on name_prefix giving lower case.
    const std::string prefix = replays::name_prefix(rec->track);
    if (!kelv_data::text::lower(name).starts_with(prefix)) name = prefix + name;
  }
  auto copied = replays::copy_unique(p, *folder, name);
  // A failed copy changes neither the recordings nor the sides; it only raises a new notice, whose
  // sound notice_key then picks.
  if (!copied) {
    AnalysisNotice n;
    n.kind = AnalysisNotice::Kind::CopyFailed;
    n.file = replays::file_name(p);
    n.text = copied.error();
    n.folder_name = folder_name;
    a.notice = std::move(n);
    return;
  }
  // The path returned by the copy is used from here on, not one rebuilt from folder and name.
  const fs::path q = *copied;
  // The recording moves from the old path to the new one without being analysed again. Erasing
  // comes first, so the entry would survive even if both paths were equal.
  a.analysed.erase(p);
  a.analysed.insert_or_assign(q, rec);
  a.opened_outside.erase(p);
  // Both sides may show laps of the same file, so each is checked. A side left on the old path
  // would no longer match its row in find_row.
  for (auto& side : a.sides)
    if (side && side->path.compare(p) == 0) {
      side->path = q;
      side->source = analysis_data::source_text(game, q, side->lap.kind);
    }
  analysis_data::gather_laps(game);
}

// Needs a notice to be present, which handle_key checks. Notices other than KeepCopy have a single
// button, so confirm and back both close them, and other keys do nothing.
void notice_key(front::Game& game, KeyCode key) {
  analysis_data::AnalysisData& a = *game.analysis;
  if (a.notice->kind != AnalysisNotice::Kind::KeepCopy) {
    if (is_confirm(key) || is_back(key)) {
      a.notice.reset();
      game.menu_sound = sound::SELECT;
    }
    return;
  }
  if (is_arrow(key)) {
    // Every arrow switches between the two buttons. The clamp keeps the subtraction from wrapping
    // below zero: 0 becomes 1, and 1 or anything larger becomes 0.
    a.notice_button = 1 - std::min<size_t>(a.notice_button, 1);
    game.menu_sound = key == KeyCode::ArrowLeft || key == KeyCode::ArrowUp ? sound::ARROW_LEFT
                                                                           : sound::ARROW_RIGHT;
    return;
  }
  if (!is_confirm(key) && !is_back(key)) return;
  // A back key declines whichever button is selected.
  const bool keep = is_confirm(key) && a.notice_button == 0;
  // Copied out first, because the reset destroys the notice that holds the path.
  const fs::path p = a.notice->path;
  a.notice.reset();
  // Recorded for a yes and a no alike, under the path the file had when it was offered.
  a.offer_answered.insert(p);
  // Has to follow the reset, since a failed copy puts up a notice of its own; the line below then
  // plays REQUESTER for it.
  if (keep) keep_copy(game, p);
  game.menu_sound = is_back(key) ? sound::ESCAPE : a.notice ? sound::REQUESTER : sound::SELECT;
}

// The cursor runs from 0 to the number of rows inclusive. The value equal to that number is the
// extra entry that asks for the file dialog.
void picker_key(front::Game& game, KeyCode key) {
  analysis_data::AnalysisData& a = *game.analysis;
  const size_t rows = a.rows.size();
  size_t& c = *a.picker;
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    const bool down = key == KeyCode::ArrowDown;
    // Stops at both ends without wrapping round; an unchanged cursor is answered with the
    // CURSOR_END sound.
    const size_t next = down ? std::min(c + 1, rows) : (c == 0 ? 0 : c - 1);
    game.menu_sound = next == c ? sound::CURSOR_END : down ? sound::CURSOR_DOWN : sound::CURSOR_UP;
    c = next;
  } else if (is_confirm(key) && c < rows) {
    // The row is copied before the picker closes: the reset ends the life of the value c refers
    // to, and the copy stays valid whatever open_recording does to the list.
    const LapRow row = a.rows[c];
    a.picker.reset();
    // A row with a car asks for that car and its lap; a row without one leaves both open.
    const auto choice = row.car ? analysis_data::LapChoice::by_car(*row.car, row.lap_number)
                                : analysis_data::LapChoice::named(std::nullopt, std::nullopt);
    analysis_data::open_recording(game, a.next_side, row.path, choice);
    game.menu_sound = a.notice ? sound::REQUESTER : sound::SELECT;
  } else if (is_confirm(key)) {
    // Only a request is set here, and the picker stays open behind it.
    if (!game.pointing->file_dialog_open) game.pointing->file_dialog_request = 1;
    game.menu_sound = sound::SELECT;
  } else if (is_back(key)) {
    a.picker.reset();
    game.menu_sound = sound::LIST_OUT;
  }
}

}  // namespace

// Passes each key to one handler, in the order file dialog, notice, picker, then the screen
// itself. An open dialog swallows every key. The sound is cleared first, so a key that does
// nothing stays silent.
void handle_key(front::Game& game, KeyCode key) {
  analysis_data::AnalysisData& a = *game.analysis;
  game.menu_sound = sound::NONE;
  if (game.pointing->file_dialog_open) return;
  if (a.notice) {
    notice_key(game, key);
    return;
  }
  if (a.picker) {
    picker_key(game, key);
    return;
  }
  const bool forward = key == KeyCode::KeyE || key == KeyCode::PageDown;
  const bool backward = key == KeyCode::KeyQ || key == KeyCode::PageUp;
  if (forward || backward) {
    // Moving the cursor needs a comparison with at least two points.
    if (!a.comparison || a.comparison->deltas.size() < 2) return;
    const size_t s = a.comparison->deltas.size();
    if (a.cursor) {
      const size_t i = *a.cursor;
      // A step that would pass an end lands exactly on it; the backward test also keeps the
      // unsigned index from wrapping below zero.
      const size_t next =
          forward ? std::min(i + CURSOR_STEP, s - 1) : (i > CURSOR_STEP ? i - CURSOR_STEP : 0);
      game.menu_sound = next == i ? sound::CURSOR_END
                        : forward ? sound::CURSOR_DOWN
                                  : sound::CURSOR_UP;
      a.cursor = next;
    } else {
      // With no cursor yet, forward starts at the first point and backward at the last: of 200
      // points, 0 or 199.
      a.cursor = forward ? 0 : s - 1;
      game.menu_sound = forward ? sound::CURSOR_DOWN : sound::CURSOR_UP;
    }
    return;
  }
  if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    const uint8_t side = key == KeyCode::ArrowRight ? 1 : 0;
    // Left picks side 0 and right side 1 for the next lap opened; choosing the current side again
    // only gives the end sound.
    game.menu_sound = a.next_side == side ? sound::CURSOR_END : sound::SELECT;
    a.next_side = side;
  } else if (is_confirm(key)) {
    std::optional<size_t> row;
    // The picker opens on the lap already loaded on this side, or at entry 0 when the side is
    // empty or its lap is not listed. With no rows, entry 0 is the one for the file dialog.
    if (const auto& side = a.sides[a.next_side]) row = find_row(a.rows, *side);
    a.picker = row.value_or(0);
    game.menu_sound = sound::LIST_IN;
  } else if (is_back(key)) {
    // Back works in two steps: the first press removes the cursor, and a press without a cursor
    // leaves for the replays screen.
    if (a.cursor)
      a.cursor.reset();
    else
      game.request_screen(Screen::Replays, std::nullopt);
    game.menu_sound = sound::ESCAPE;
  }
}

}  // namespace kelvrun::menu_modern::analysis

#include "sample_recordings.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"

namespace kelv_sample {

namespace fs = std::filesystem;

namespace {

// APPDATA pointed at a scratch folder while the races keep their files.
class DataFolder {
 public:
  explicit DataFolder(fs::path dir) : dir_(std::move(dir)) {
    if (const char* v = std::getenv("APPDATA")) old_ = v;
    ::setenv("APPDATA", dir_.c_str(), 1);
  }
  ~DataFolder() {
    if (old_)
      ::setenv("APPDATA", old_->c_str(), 1);
    else
      ::unsetenv("APPDATA");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::optional<std::string> old_;
};

// The arrow keys a player would hold for the computer driver's input.
kelvrun::front::HeldKeys keys_for(const kelv_sim::car::CarInput& in) {
  using kelvrun::controls::KeyCode;
  kelvrun::front::HeldKeys keys;
  if (in.throttle > 0.5f) keys.insert(KeyCode::ArrowUp);
  if (in.brake > 0.5f) keys.insert(KeyCode::ArrowDown);
  if (in.steer < -0.15f) keys.insert(KeyCode::ArrowLeft);
  if (in.steer > 0.15f) keys.insert(KeyCode::ArrowRight);
  return keys;
}

// Runs the race to its end. With `by_keys` the player's car is driven through
// the keys, once a frame, as a player would: a copy of its computer driver
// says which keys to hold. A replay repeats such a race exactly; the
// autopilot drives inside the physics steps, which recorded keys cannot.
kelv_data::Result<void> run_race(kelvrun::front::Game& g, bool by_keys = false) {
  using kelvrun::Screen;
  if (auto r = g.start_race(); !r)
    return std::unexpected(fmt::format("sample race: {}", r.error()));
  g.set_screen(Screen::Race);
  std::optional<kelv_sim::ai::AiDriver> driver;
  for (int i = 0; i < 60 * 60 * 10 && g.screen == Screen::Race; ++i) {
    kelvrun::front::HeldKeys keys;
    if (by_keys && g.road->race) {
      const auto& s = g.road->race->session;
      const auto& car = s.race.cars.at(s.followed);
      if (!driver) driver = car.ai;
      keys = keys_for(driver->drive(car.car, 1.0f / 60, {}));
    }
    g.update(1.0f / 60, keys);
  }
  if (g.screen == Screen::Race) return std::unexpected(std::string("sample race: no finish"));
  return {};
}

// The first file with the extension below dir.
std::optional<fs::path> first_of(const fs::path& dir, std::string_view ext) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ext) return it->path();
  return std::nullopt;
}

kelv_data::Result<void> move_into(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", to.string(), ec.message()));
  return {};
}

kelvrun::front::Game sample_game(const fs::path& dir, uint32_t laps) {
  kelvrun::front::Game g = kelvrun::front::Game::load(dir);
  g.prefs->keep_data = true;
  g.prefs->settings.track = 0;
  g.prefs->settings.laps = laps;
  g.prefs->settings.player_name = "Sam";
  g.road->autopilot = true;
  return g;
}

}  // namespace

kelv_data::Result<void> write_sample_recordings(const fs::path& dir) {
  const DataFolder data(dir / "Player" / "recorder.tmp");
  // The ghost of a one-lap time attack.
  {
    kelvrun::front::Game g = sample_game(dir, 1);
    g.kind = kelvrun::front::GameKind::TimeAttack;
    g.prefs->settings.ghost_car = true;
    if (auto r = run_race(g); !r) return r;
    const auto ghost = first_of(data.dir(), ".ghl");
    if (!ghost) return std::unexpected(std::string("sample race: no ghost was kept"));
    if (auto r = move_into(*ghost, dir / "Player" / "Ghosts" / ghost->filename()); !r) return r;
  }
  // The replay and the demo of a race of eight cars.
  kelvrun::front::Game g = sample_game(dir, 3);
  g.road->autopilot = false;
  g.headless->record_replays = true;
  g.prefs->settings.record_race = true;
  if (auto r = run_race(g, true); !r) return r;
  const auto replay = first_of(data.dir(), ".krr");
  if (!replay) return std::unexpected(std::string("sample race: no replay was kept"));
  const std::string prefix =
      kelvrun::menu_modern::replays::name_prefix(g.installed->tracks.at(0).name);
  if (auto r = move_into(*replay, dir / "Player" / "Replays" / (prefix + "sample.krr")); !r)
    return r;
  if (!g.road->recorded_demo) return std::unexpected(std::string("sample race: no demo was kept"));
  if (auto r = g.road->recorded_demo->qde.save(dir / "Player" / "Demos" / "SamRace.QDE"); !r)
    return std::unexpected(r.error());
  return {};
}

}  // namespace kelv_sample

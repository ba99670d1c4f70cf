/*
 * Turns the state of the front end into sound once a frame. The Game overload of update gathers a
 * MenuFrame, with race_frame filling in the race side, and passes it to the MenuFrame overload,
 * which does the work and writes the output flags back into the frame. Songs and movie sound share
 * one music slot; music_on, music_track and movie_music record what was last put there, so a frame
 * changes the slot only when the wanted sound differs. The menu loop is a mixer voice of its own,
 * remembered in loop_voice.
 */
#include "kelvrun/audio/menu_audio.hpp"

#include <fmt/core.h>

#include "kelv-audio/audio.hpp"
#include "kelv-audio/songs.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvview/drive/camera.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::audio {

namespace game = kelv_data::game;
namespace music = kelv_audio::music;
namespace tune = kelv_tune::tune;

using kelv_audio::mixer::VoiceParams;
using kelvview::race_audio::RaceAudio;

namespace {

bool is_pause_page(Screen s) {
  return s == Screen::PauseGfx || s == Screen::PauseSfx || s == Screen::PauseHud ||
         s == Screen::PauseControls || s == Screen::PauseCam || s == Screen::Pause;
}
bool on_race(Screen s) {
  return is_pause_page(s) || s == Screen::Race;
}

bool key_is(const std::string& key, std::string_view want) {
  return kelv_data::num::eq_ignore_ascii_case(key, want);
}

// Changes the level of whatever is in the music slot without restarting it. The lock in m is held
// over both the test and the write.
void set_music_gain(const Audio& audio, float gain) {
  auto m = audio.lock();
  if (m->music) m->music->gain = gain;
}

}  // namespace

// Event lines belong to the latest SampleName line. Events before the first name, or after a name
// without a value, are dropped, as are values that do not parse as numbers. With "SampleName
// click" and then "SampleEvent 3 4", events 3 and 4 map to "Menu/click"; a later sample that also
// lists 4 does not replace it.
std::map<uint32_t, std::string> parse_menu_sounds(const kelv_data::Sheet& sheet) {
  std::map<uint32_t, std::string> out;
  std::optional<std::string> current;
  for (const auto& line : sheet.lines) {
    if (key_is(line.key, "SampleName")) {
      current = line.values.empty() ? std::nullopt : std::optional(line.values[0]);
    } else if (key_is(line.key, "SampleEvent") && current) {
      for (const std::string& v : line.values)
        if (const auto n = kelv_data::num::parse_u32(v)) out.try_emplace(*n, "Menu/" + *current);
    }
  }
  return out;
}

// Members are initialised in the order they are declared, so race takes its handle from a before a
// is moved into audio. Declaring audio ahead of race would take the handle from a moved-from
// object.
MenuAudio::MenuAudio(const std::filesystem::path& folder, Audio a)
    : race(folder, a.handle()), audio(std::move(a)), bank(folder) {}

MenuAudio load_menu_sounds(const std::filesystem::path& folder, Audio audio,
                           std::optional<std::string> device) {
  audio.apply_master(tune::load_f32(kelvview::race_audio::MASTER));
  auto songs = kelv_audio::audio::find_music(folder);
  if (!songs.empty()) kelv_data::say::out("music: {} CD tracks in Music/", songs.size());
  MenuAudio m(folder, std::move(audio));
  m.songs = std::move(songs);
  if (const auto sheet = game::read_sheet(folder, "Sounds/Menu/menusound.cfg"))
    m.menu_sounds = parse_menu_sounds(*sheet);
  // Remembered so that the first update reopens the output only when the settings name a different
  // device.
  m.device = std::move(device);
  return m;
}

std::optional<Voice> menu_loop(MenuAudio& m, const VoiceParams& params) {
  const auto s = m.bank.get("menyloop.wav");
  if (!s) return std::nullopt;
  return m.audio.play(*s, params);
}

// Needs f.settings to be set; the other pointers of the frame may be null. The steps build on each
// other: the flags describe the device just opened, and the requests use the levels just computed.
void MenuAudio::update(MenuFrame& f, float dt) {
  const front::Settings& set = *f.settings;
  // 1. Output device.
  std::optional<std::string> want;
  if (set.sound_device) want = set.sound_device->id;
  if (want != device) {
    // device takes the wanted id whatever comes of the reopen, so a device that fails is tried
    // once per change of the setting and not on each frame.
    audio.reopen(want);
    device = want;
  }
  // 2. Output flags for the sound settings.
  f.output_fallback = audio.device_error().has_value();
  f.no_output = !audio.has_stream();
  // 3. Levels.
  sfx = float(std::min(set.sfx_volume, 100u)) / 100;
  // Percentages above 100 count as 100, which keeps the three levels between 0 and 1: a setting of
  // 70 gives 0.7.
  music_level = float(std::min(set.music_volume, 100u)) / 100;
  ambient = float(std::min(set.ambient_volume, 100u)) / 100;
  race.sfx_volume = sfx;
  race.ambient_volume = ambient;
  race.simulated_engine = set.engine_simulated;
  race.car_number = f.car_number;

  // 4. Requests.
  const std::vector<front::MenuSound> requests = std::exchange(f.requests, {});
  // Plays entry i of the sound table and returns its voice, or nothing when the table, the entry
  // or the sample is absent. The two changes are percentages around normal: with sfx at 0.8, a
  // volume_change of -50 gives a gain of 0.5 * 0.9 * 0.8 = 0.36, and a pitch_change of 20 gives a
  // pitch of 1.2.
  auto play_entry = [&](size_t i) -> std::optional<Voice> {
    if (!f.sounds || i >= f.sounds->size()) return std::nullopt;
    const front::SoundInfo& e = (*f.sounds)[i];
    const auto s = bank.get(e.sample_name);
    if (!s) return std::nullopt;
    return audio.play(*s, {.gain = (e.volume_change * 0.01f + 1) * 0.9f * sfx,
                           .pitch = e.pitch_change * 0.01f + 1,
                           .pan = 0,
                           .looping = false});
  };
  for (const front::MenuSound& r : requests) {
    switch (r.kind) {
      case 0:
        if (const auto it = menu_sounds.find(r.value); it != menu_sounds.end())
          if (const auto s = bank.get(it->second))
            audio.play(*s, {.gain = sfx * 0.8f, .pitch = 1, .pan = 0, .looping = false});
        break;
      case 1:
        play_entry(set.horn);
        break;
      case 2:
        play_entry(r.value);
        break;
      case 3:
        // Kinds 1 and 3 play the same horn, but this one keeps its voice, so that a repeated
        // request cuts off the earlier horn instead of sounding over it.
        if (horn_voice) audio.stop_voice(horn_voice->first, horn_voice->second);
        horn_voice = play_entry(set.horn);
        break;
      default:
        break;
    }
  }

  // 5. Race sound end.
  const bool has_race = f.race && f.race->race;
  if ((!on_race(f.screen) || !has_race) && race.race) {
    // Reached on leaving the race screens or when the race itself is gone. With loop_voice
    // forgotten, step 7 can start a fresh menu loop in the same frame.
    race.end_race();
    loop_voice.reset();
  }

  // 6. A movie's sound: a waiting movie gets a stream of its own in the
  // music slot, or plays silent without a sound track or an output. Leaving
  // the movie screens restarts the song.
  const bool movie_screen = f.screen == Screen::Intro || f.screen == Screen::LeagueMovie;
  if (movie_screen && f.movie && f.movie->sound.waiting()) {
    if (!f.movie->has_audio() || !audio.has_stream()) {
      f.movie->play_silent();
    } else {
      auto [stream, feed] = music::feed(f.movie->audio_rate(), 1.0f);
      audio.set_music(std::move(stream));
      f.movie->attach(std::move(feed));
      movie_music = true;
      // The movie's stream has replaced any song in the slot, so no track counts as playing any
      // more.
      music_on = false;
      if (loop_voice) audio.stop_voice(loop_voice->first, loop_voice->second);
      loop_voice.reset();
    }
  }
  if (!movie_screen && movie_music) {
    audio.stop_music();
    movie_music = false;
    // With music_on cleared, step 7 sees no running song and starts the screen's track from the
    // beginning, even if music_track still holds the same number.
    music_on = false;
  }

  // 7. Songs.
  if (!movie_screen && f.screen != Screen::Loading) {
    // The wanted track; it stays empty when CD music is off or a race screen has no race. The
    // Loading screen skips this whole step, so a song already playing carries on through it.
    std::optional<uint32_t> b;
    if (set.cd_music) {
      if (f.screen == Screen::Sound)
        b = f.preview_track.value_or(set.menu_cd_track);
      else if (on_race(f.screen))
        b = has_race ? std::optional(f.race->cd_track) : std::nullopt;
      else if (f.screen == Screen::Results)
        b = CD_RESULTS;
      else
        b = set.menu_cd_track;
    }
    // songs.end() covers both cases without a song: no track wanted, and a wanted track that has
    // no file.
    const auto rip = b ? songs.find(*b) : songs.end();
    if (rip != songs.end()) {
      // A track that is already playing is left alone, so the song runs on across screens that
      // want the same one.
      if (!(music_on && music_track == *b)) {
        audio.set_music(music::start(rip->second, set.cd_loop, MUSIC_VOLUME));
        music_on = true;
        music_track = *b;
      }
    } else if (music_on) {
      audio.set_music(std::nullopt);
      music_on = false;
    }
    // The menu loop stands in for a missing track: it plays on menu screens when CD music is on
    // but the wanted song has no file. music_on must already hold this frame's outcome here.
    if (on_race(f.screen) || !set.cd_music || music_on) {
      if (loop_voice) audio.stop_voice(loop_voice->first, loop_voice->second);
      loop_voice.reset();
    } else if (!loop_voice) {
      loop_voice = menu_loop(*this, {.gain = 0.7f, .pitch = 1, .pan = 0, .looping = true});
    }
    // Pause pages lower the song to 0.4 of its level: with music at 70 the gain is 0.4 * 0.7 *
    // 1.15 = 0.322. Setting it each frame lets a volume change reach a song in mid-play.
    const float k = is_pause_page(f.screen) ? 0.4f : 1.0f;
    set_music_gain(audio, k * music_level * MUSIC_VOLUME);
    if (loop_voice)
      audio.set_voice(loop_voice->first, loop_voice->second,
                      {.gain = music_level * 0.7f, .pitch = 1, .pan = 0, .looping = true});
  }

  // 8. Race sounds.
  if (!has_race) return;
  if (f.screen == Screen::Race && !race.race) {
    if (f.race->preload) {
      race.install(std::move(*f.race->preload));
      // An optional that was moved from still holds a value. Without the reset the Game overload
      // would hand the emptied samples back to the race in play.
      f.race->preload.reset();
    }
    RaceAudio::create(race, f.race->track, *f.race->race);
  }
  // Pausing or holding silences the race but leaves race.race in place, so returning to the race
  // screen goes on with update instead of create.
  if (f.screen != Screen::Race || f.race->hold)
    race.silence();
  else
    RaceAudio::update(race, *f.race->race, f.race->listener, dt);
}

// The result points into game.road->race, so it must not outlive that race. A track index outside
// the installed list leaves the defaults, track 1 and cd_track 0.
std::optional<RaceFrame> race_frame(front::Game& game) {
  if (!game.road->race) return std::nullopt;
  front::RaceInPlay& play = *game.road->race;
  const kelvview::drive::Session& session = play.session;
  if (session.race.cars.empty()) return std::nullopt;
  RaceFrame r;
  r.race = &session.race;
  if (play.track < game.installed->tracks.size()) {
    const front::TrackInfo& t = game.installed->tracks[play.track];
    r.track = t.number;
    const auto chosen = game.prefs->settings.track_cd_tracks.find(t.number);
    r.cd_track = chosen != game.prefs->settings.track_cd_tracks.end() ? chosen->second : t.cd_track;
  }
  // A watched recording is heard only while it plays forward.
  const bool viewer_holds =
      game.road->playback && (!game.road->playback->playing || game.road->playback->scrub != 0 ||
                              game.road->playback->end_choice);
  r.hold = game.road->frozen || viewer_holds;
  // The camera the race view draws from (the top-down cheat's included).
  const kelvview::drive::CameraRecord& cam = session.camera;
  // The test for an empty car list above keeps size() - 1 from wrapping.
  r.listener.car = std::min(session.followed, session.race.cars.size() - 1);
  r.listener.pos = {cam.eye[0], cam.eye[1], cam.eye[2]};
  r.listener.yaw = cam.yaw;
  r.listener.pitch = cam.pitch;
  r.listener.in_car = session.cam_mode == kelvview::drive::CamMode::InCar;
  return r;
}

void MenuAudio::update(front::Game& game, float dt) {
  // The frame borrows pointers into game and to the local race_now, so it must not be kept beyond
  // this call.
  MenuFrame f;
  f.screen = game.screen;
  f.settings = &game.prefs->settings;
  f.sounds = &game.installed->horns;
  f.requests = std::exchange(game.menu_sounds, {});
  if (game.prefs->settings.car < game.installed->cars.size())
    f.car_number = game.installed->cars[game.prefs->settings.car].number;
  if (game.sound_page->preview_on) f.preview_track = game.sound_page->preview_song;
  if (game.movies->movie) f.movie = &*game.movies->movie;
  std::optional<RaceFrame> race_now = race_frame(game);
  if (race_now) {
    // The loader's samples go to the audio with the race's first frame.
    race_now->preload = std::exchange(game.road->race->sounds, std::nullopt);
    f.race = &*race_now;
  }
  update(f, dt);
  // Samples that the update did not install, for example because the race screen is not up yet, go
  // back to the race for a later frame.
  if (race_now && race_now->preload) game.road->race->sounds = std::move(race_now->preload);
  game.audio_out->output_fallback = f.output_fallback;
  // An empty device list given to the headless run keeps meaning "no device".
  game.audio_out->no_sound_device = f.no_output || (game.audio_out->fixed_sound_devices &&
                                                    game.audio_out->fixed_sound_devices->empty());
}

}  // namespace kelvrun::audio

// The per-race sound state: made when the race screen starts, then set from
// the running race once a frame.
#include <fmt/core.h>

#include <cmath>

#include "kelv-data/say.hpp"
#include "kelv-sim/session.hpp"
#include "kelvview/race_audio/race_audio.hpp"

namespace kelvview::race_audio {

namespace tune = kelv_tune::tune;
using kelv_sim::world::Material;
using kelv_sim::world::MaterialSound;

namespace {

// Builds the sound state of one race and then drives it from the simulation. RaceAudio::create
// starts the long-running loops at gain 0 and stores the state in host.race; RaceAudio::update
// then sets engine, other cars, track objects, surface, impacts and announcements, in that order.
// Loops are mostly kept running and adjusted, while one-shots are guarded by remembered state such
// as the last gear, digit or checkpoint. Gains sent straight to the mixer or to play_once already
// include a volume setting, whereas keep_playing and update_slot apply the effects volume
// themselves.
constexpr VoiceParams SILENT_LOOP{.gain = 0, .pitch = 1, .pan = 0, .looping = true};

float clamp01(float v) {
  return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

// The loop starts at gain 0 and is heard only once a later set_voice raises it. A missing sample
// gives an unstarted reference, so users of the result test started first.
VoiceRef start_loop(RaceAudioHost& host, std::string_view name, float pan = 0) {
  VoiceParams p = SILENT_LOOP;
  p.pan = pan;
  return host.play_once(name, p);
}

// Clearing the reference makes repeated calls harmless, which lets the frame code call this
// whenever a sound should be off.
void stop(RaceAudioHost& host, VoiceRef& v) {
  if (v.started) host.audio.stop_voice(v.slot, v.id);
  v = {};
}

// A one-shot that has run out still has started set, so the mixer has to be asked as well.
bool playing(const RaceAudioHost& host, const VoiceRef& v) {
  return v.started && host.audio.is_playing(v.slot, v.id);
}

// The result is null when there is no material or the index is past the table, so callers test the
// pointer before use.
const MaterialSound* entry(const std::vector<Material>& ms, std::optional<uint64_t> m,
                           std::string_view name) {
  if (!m || *m >= ms.size()) return nullptr;
  return ms[*m].sound(name);
}

uint16_t prop_type(const kelv_sim::props::Prop& p) {
  return p.object_type;
}

// The engine step: load, classic or simulated engine, turbo, in-car loop.
void engine_step(RaceAudioHost& host, RaceAudio& ra, const kelv_sim::session::Race& race,
                 const kelv_sim::session::RaceCar& rc, bool in_car, float dt) {
  const float s = host.sfx_volume;
  const auto& car = rc.car;
  const float rpm = car.rpm;
  const float w = clamp01(race.track.level_at(rc.progress.distance));
  const float target = (car.gear != 0 && car.pedal > 0) ? 1.0f : 0.0f;
  // The load eases towards its target at a rate that does not depend on frame length: a 1/60 s
  // frame closes 1 - exp(-0.2), about 18% of the gap. It is kept up to date with the classic
  // engine too, though only the pack's pick reads it.
  ra.load += (target - ra.load) * (1 - std::exp(-12 * dt));

  if (!ra.pack) {
    const ClassicMix mix = classic_engine(rpm, car.pedal > 0, w, in_car, s);
    // Index i pairs a voice with its entry in ENGINE_SAMPLES. This holds because start_engine
    // pushes one reference per sample, even for one that failed to start.
    for (size_t i = 0; i < ra.classic_voices.size() && i < 6; ++i) {
      const VoiceRef& v = ra.classic_voices[i];
      if (v.started)
        host.audio.set_voice(v.slot, v.id,
                             {.gain = mix.gain[i],
                              .pitch = mix.pitch,
                              .pan = ENGINE_SAMPLES[i].pan,
                              .looping = true});
    }
  } else {
    const EngineSim& pack = *ra.pack;
    const float lo = car.params.min_rpm, hi = car.params.max_rpm;
    // The car's rpm range is mapped onto the pack's: a car at 4000 in 1000..7000 gives 0.5, which
    // in a pack of 800..6800 is 3800. The floor of 1 on the span avoids dividing by zero when both
    // limits are equal.
    const float f = clamp01((rpm - lo) / std::max(hi - lo, 1.0f));
    const float r = pack.min_rpm + (pack.max_rpm - pack.min_rpm) * f;
    // Up to 16 loops use the stack array; only a larger pack makes this allocate each frame.
    std::array<std::pair<float, float>, 16> small{};
    std::vector<std::pair<float, float>> big;
    std::pair<float, float>* gp = small.data();
    if (pack.loops.size() > small.size()) {
      big.resize(pack.loops.size());
      gp = big.data();
    }
    // Every loop defaults to silent, so those that pick does not return this frame fade out of the
    // mix instead of holding their last gain.
    for (size_t i = 0; i < pack.loops.size(); ++i) gp[i] = {0.0f, 1.0f};
    for (const auto& p : pack.pick(r, ra.load)) gp[p.index] = {p.gain, p.pitch};
    const float vol = tune::load_f32(SIM_VOLUME);
    for (size_t i = 0; i < ra.pack_voices.size(); ++i)
      host.audio.set_voice(
          ra.pack_voices[i].first, ra.pack_voices[i].second,
          {.gain = gp[i].first * vol * s, .pitch = gp[i].second, .pan = 0, .looping = true});
  }
  // The gain stays 0 up to about 5660 rpm, where 0.000053 * rpm reaches 0.3. At 10000 rpm it is
  // 0.23 * 0.6 = 0.138 before the effects volume, at pitch 1.2.
  if (ra.turbo.started)
    host.audio.set_voice(ra.turbo.slot, ra.turbo.id,
                         {.gain = clamp01(0.000053f * rpm - 0.3f) * 0.6f * s,
                          .pitch = 0.00011f * rpm + 0.1f,
                          .pan = 0,
                          .looping = true});
  // Outside the car the loop is only muted, so changing the view needs no restart.
  if (ra.in_car_loop.started)
    host.audio.set_voice(ra.in_car_loop.slot, ra.in_car_loop.id,
                         {.gain = in_car ? (1 - 0.3f * w) * 0.25f * s : 0.0f,
                          .pitch = 0.00002628f * rpm + 0.9f,
                          .pan = 0,
                          .looping = true});
}

}  // namespace

ClassicMix classic_engine(float rpm, bool throttle, float w, bool in_car, float s) {
  w = clamp01(w);
  float on, rel;
  // With the throttle off, the on-loops hand over to the release loops between 6000 and 12000 rpm:
  // at 9000, q is 0.5, giving on 0.5 and rel 0.45. At 6000 or below, on stays 1 and rel 0, so
  // releasing the pedal there changes nothing.
  if (throttle) {
    on = 1, rel = 0;
  } else if (rpm >= 12000) {
    on = 0, rel = 0.9f;
  } else {
    const float q = std::max((rpm - 6000) / 6000, 0.0f);
    on = 1 - q, rel = 0.9f * q;
  }
  const float k = in_car ? 0.9f : 1.0f;
  const float lg = tune::load_f32(LOOP_GAIN);
  // The order must match ENGINE_SAMPLES. At w = 0 only the two centred loops sound, at w = 1 only
  // the four panned ones.
  const std::array<float, 6> weight = {(1 - w) * k * on, (1 - w) * k * rel, w * k * on * lg,
                                       w * k * on * lg,  w * k * rel * lg,  w * k * rel * lg};
  ClassicMix mix;
  // For example, full throttle outside the car with w = 0 and s = 0.8 gives the first loop 1.5 * 1
  // * 0.5 * 0.8 = 0.6.
  for (size_t i = 0; i < 6; ++i) mix.gain[i] = ENGINE_SAMPLES[i].volume * weight[i] * 0.5f * s;
  mix.pitch = std::max(rpm * tune::load_f32(PITCH_PER_RPM) + tune::load_f32(PITCH_BASE), 0.05f);
  return mix;
}

// The old references are dropped without stopping their voices, so a caller switching engines in
// mid-race must stop them first, as update does.
void start_engine(RaceAudioHost& host, RaceAudio& ra) {
  ra.classic_voices.clear();
  ra.pack.reset();
  ra.pack_voices.clear();
  if (host.simulated_engine) {
    // The cached pack is taken out whatever car it belongs to, so it serves one start at most;
    // later starts load from the folder.
    std::optional<PackEntry> cached = std::exchange(host.pack_cache, std::nullopt);
    std::optional<EngineSim> pack;
    if (cached && cached->car == host.car_number && cached->pack)
      pack = std::move(cached->pack);
    else
      pack = EngineSim::load(host.folder, host.car_number);
    if (pack) {
      for (const auto& l : pack->loops)
        ra.pack_voices.push_back(host.audio.play(l.sound, SILENT_LOOP));
      ra.pack = std::move(pack);
      return;
    }
    kelv_data::say::err(
        "audio: no engine pack for car {:02} (remaster/engines), using the original engine",
        host.car_number);
  }
  // Reached when the classic engine is chosen or no pack could be loaded.
  for (const EngineSample& e : ENGINE_SAMPLES)
    ra.classic_voices.push_back(start_loop(host, e.name, e.pan));
}

void RaceAudio::create(RaceAudioHost& host, uint32_t track, const kelv_sim::session::Race& race) {
  RaceAudio ra;
  start_engine(host, ra);
  ra.turbo = start_loop(host, "turbo.wav");
  ra.in_car_loop = start_loop(host, "inneen.wav");
  // One entry is made per car, the followed one included, so that the index here equals the car's
  // index in race.cars.
  for (size_t i = 0; i < race.cars.size(); ++i)
    ra.car_engines.push_back(start_loop(host, "enemyeng.wav"));
  if (const auto sheet = env_sound_name(host.folder, track)) {
    const EnvSheet env = read_env_sheet(*sheet);
    for (const EnvSound& e : env.env) {
      const VoiceRef v =
          host.play_once(e.sample, {.gain = 0, .pitch = e.pitch, .pan = 0, .looping = true});
      // Only started voices enter objects, which is why ambience adjusts them without a check.
      if (!v.started) continue;
      ra.objects.push_back({.prop = std::nullopt,
                            .slot = v.slot,
                            .id = v.id,
                            .pos = e.pos,
                            .pitch = e.pitch,
                            .near = e.near,
                            .far = e.far,
                            .volume = e.volume});
    }
    for (const ObjectEnvSound& o : env.objects) {
      if (!o.type) continue;
      const auto& props = race.props.props;
      for (uint64_t i = 0; i < props.size(); ++i) {
        const uint16_t t = prop_type(props[i]);
        // Type 0 never matches, and a sheet value with a fraction matches no prop because the
        // comparison is exact.
        if (t == 0 || float(t) != *o.type) continue;
        const VoiceRef v =
            host.play_once(o.sample, {.gain = 0, .pitch = o.pitch, .pan = 0, .looping = true});
        // Every matching prop uses the same sample, so one failure ends the search for this line.
        if (!v.started) break;
        // The prop's index is stored instead of its position, so the sound follows the prop as its
        // pose changes.
        ra.objects.push_back({.prop = i,
                              .slot = v.slot,
                              .id = v.id,
                              .pos = {},
                              .pitch = o.pitch,
                              .near = o.near,
                              .far = o.far,
                              .volume = o.volume});
      }
    }
    // The bound matches the size of col_sounds; when two lines name one type, the later one wins.
    for (const ObjectColSound& c : env.collisions)
      if (c.type && *c.type < 16) ra.col_sounds[*c.type] = {.sample = c.sample, .pitch = c.pitch};
  }
  ra.car_slides.resize(race.cars.size());
  // This records the requested mode, not whether a pack was found. Otherwise a car without a pack
  // would restart its engine every frame.
  ra.simulated = host.simulated_engine;
  host.race = std::move(ra);
}

namespace {

using kelv_sim::car::Car;

// The other cars' engines and slides, placed about the listener.
void other_cars(RaceAudioHost& host, RaceAudio& ra, const kelv_sim::session::Race& race,
                const Listener& listener, const Frame& frame) {
  const float s = host.sfx_volume;
  auto& audio = host.audio;
  for (size_t j = 0; j < race.cars.size(); ++j) {
    const auto& o = race.cars[j];
    // The followed car and knocked-out cars keep their engine voice at gain 0, and their slide
    // voice is stopped.
    const bool silent = j == listener.car || o.progress.knocked_out.has_value();
    const auto [g, p] = silent ? std::pair{0.0f, 0.0f} : place(frame, o.car.pos, 10, 100, 0.6f);
    if (const VoiceRef& v = ra.car_engines[j]; v.started)
      audio.set_voice(
          v.slot, v.id,
          {.gain = g * s,
           .pitch = std::max(
               o.car.rpm * tune::load_f32(AI_PITCH_PER_RPM) + tune::load_f32(PITCH_BASE), 0.05f),
           .pan = p,
           .looping = true});
    if (!silent && o.car.sliding && !o.car.wheelspin && !o.car.locked) {
      // No effects volume here, since keep_playing applies it: a slide of 1 at full level asks for
      // (0.15 + 0.1) * 0.7 = 0.175.
      const auto [g2, p2] = place(frame, o.car.pos, 10, 100, (o.car.slide * 0.15f + 0.1f) * 0.7f);
      host.keep_playing(ra.car_slides[j], "spin.wav", LoopRegion{36102, UINT64_MAX},
                        {.gain = g2, .pitch = 0.93f, .pan = p2, .looping = true});
    } else {
      stop(host, ra.car_slides[j]);
    }
  }
}

// The track objects' loops.
void ambience(RaceAudioHost& host, const RaceAudio& ra, const kelv_sim::session::Race& race,
              const Frame& frame) {
  const float a = host.ambient_volume;
  auto& audio = host.audio;
  for (const ObjectSound& o : ra.objects) {
    const bool has_prop = o.prop && *o.prop < race.props.props.size();
    const Vec3 point = has_prop ? race.props.props[*o.prop].pose.position : o.pos;
    float level = o.volume * 0.5f;
    // The object gain applies to sounds tied to props, not to the fixed points of the sheet.
    if (o.prop) level *= tune::load_f32(OBJECT_GAIN);
    const auto [g, p] = place(frame, point, o.near, o.far, level);
    audio.set_voice(o.slot, o.id, {.gain = g * a, .pitch = o.pitch, .pan = p, .looping = true});
  }
}

// The surface under the listener's car, by contact priority: its spin, slide
// and contact loops.
void surface_sounds(RaceAudioHost& host, RaceAudio& ra, const Car& car,
                    const std::vector<Material>& mats, const Listener& listener) {
  const float s = host.sfx_volume;
  std::optional<uint64_t> surf;
  float best = 0;
  for (const auto& wg : car.wheel_ground) {
    if (!wg) continue;
    const MaterialSound* c = entry(mats, *wg, "contact");
    const float pri = c ? c->priority : 0.0f;
    // The first wheel on the ground is taken whatever its priority; after that only a strictly
    // higher one replaces it. With priorities 1, 3, 3 the second wheel wins.
    if (!surf || pri > best) surf = *wg, best = pri;
  }
  // keep_playing ignores a new sample name while a voice runs, so without these stops the old
  // surface's sounds would carry on. The slide loop is left alone, since slide1.wav does not
  // depend on the material.
  if (surf != ra.surface) {
    ra.surface = surf;
    stop(host, ra.surface_spin);
    stop(host, ra.surface_slide);
    stop(host, ra.surface_contact);
  }
  // With no wheel grounded, or a material index out of range, the loops end; a slide_end already
  // playing is left to finish.
  if (!ra.surface || *ra.surface >= mats.size()) {
    stop(host, ra.surface_spin);
    stop(host, ra.surface_slide);
    stop(host, ra.slide_loop);
    stop(host, ra.surface_contact);
  } else {
    const Material& m = mats[*ra.surface];
    const MaterialSound* spin = m.sound("spin");
    if ((car.locked || car.wheelspin) && spin)
      host.keep_playing(ra.surface_spin, spin->sample, spin->loop_range,
                        {.gain = car.slide * 0.3f * 0.4f * spin->gain,
                         .pitch = car.locked ? 1.08f : 1.0f,
                         .pan = 0,
                         .looping = spin->looped});
    else
      stop(host, ra.surface_spin);

    const bool plain_slide = car.sliding && !car.wheelspin && !car.locked;
    if (!plain_slide) {
      // The closing sound plays only if the loop was running, and stopping the loop first means it
      // fires once per slide.
      if (m.slidetype == 1 && playing(host, ra.slide_loop)) {
        stop(host, ra.slide_loop);
        // choose() steps by an odd number, so its parity alternates from draw to draw. The draws
        // are shared with the backfire and the crash sounds.
        ra.slide_end = host.play_once(ra.choose() % 2 ? "slidee1.wav" : "slidee2.wav",
                                      {.gain = 0.5f * s, .pitch = 1, .pan = 0, .looping = false});
      }
      stop(host, ra.surface_slide);
    } else if (m.slidetype == 1) {
      stop(host, ra.surface_slide);
      // A new slide cuts off the closing sound of the previous one.
      stop(host, ra.slide_end);
      host.keep_playing(
          ra.slide_loop, "slide1.wav", SLIDE1_LOOP,
          {.gain = (car.slide * 0.35f + 0.3f) * 0.7f, .pitch = 1, .pan = 0, .looping = true});
    } else if (const MaterialSound* sl = m.sound("slide")) {
      stop(host, ra.slide_loop);
      host.keep_playing(ra.surface_slide, sl->sample, sl->loop_range,
                        {.gain = (car.slide * 0.035f + 0.3f) * 0.7f,
                         .pitch = std::max(sl->pitch, 0.1f),
                         .pan = 0,
                         .looping = sl->looped});
    }
    // A z speed of 20 gives 20 * 0.2 * 0.1 = 0.4 inside the car and 0.48 outside, before the
    // entry's gain. A surface without this entry needs no stop, as the change of surface already
    // made it.
    if (const MaterialSound* c = m.sound("contact")) {
      const float k = listener.in_car ? 1.0f : 1.2f;
      host.keep_playing(ra.surface_contact, c->sample, c->loop_range,
                        {.gain = std::min(std::fabs(car.vel.z) * 0.2f * k * 0.1f, 1.0f) * c->gain,
                         .pitch = std::max(c->pitch, 0.1f),
                         .pan = 0,
                         .looping = c->looped});
    }
  }
}

// The listener's car's impacts: weak and hard hits, the scrape and the bumps
// of props and cars.
void impacts(RaceAudioHost& host, RaceAudio& ra, const kelv_sim::session::Race& race,
             const Car& car, const std::vector<Material>& mats) {
  const float s = host.sfx_volume;
  const float hard = tune::load_f32(HARD_IMPULSE);
  const float hit_gain = tune::load_f32(HIT_GAIN);
  const float impulse = car.hit ? car.hit->impulse : 0.0f;
  std::optional<uint64_t> hm;
  if (car.hit && car.hit->material < mats.size()) hm = car.hit->material;
  // The hard hit and the bump wait for this flag; the weak hit and the scrape are updated
  // regardless.
  const bool advanced = race.steps > 0;
  {
    const MaterialSound* weak = entry(mats, hm, "weakimpulse");
    SlotRequest req;
    // Gain rises with impulse: with hard 10, hit gain 1 and entry gain 0.8, an impulse of 5 gives
    // 0.4.
    if (impulse > 0 && impulse < hard && weak)
      req = {.active = true,
             .gain = std::min(weak->gain * impulse / std::max(hard, 1.0f) * hit_gain, 1.0f),
             .pan = 0};
    // This is called even without a hit, because the inactive request is what releases the loop.
    host.update_slot(ra.weak_hit, weak, req);
  }
  // The test against 0 matters when the threshold is tuned to 0 or below, where having no hit
  // would otherwise pass.
  if (advanced && impulse >= hard && impulse > 0) {
    stop(host, ra.hard_hit);
    if (const MaterialSound* h = entry(mats, hm, "hardimpulse"))
      ra.hard_hit = host.play_once(h->sample, {.gain = std::min(h->gain * hit_gain, 1.0f) * s,
                                               .pitch = std::max(h->pitch, 0.1f),
                                               .pan = 0,
                                               .looping = false});
  }
  {
    const MaterialSound* scratch = entry(mats, hm, "scratch");
    SlotRequest req;
    if (car.hit && car.hit->spark_anim(mats) != 0 && car.hit->scrape >= 0 && scratch) {
      float side = tune::load_f32(SCRAPE_PAN);
      if (car.hit->corner == 0 || car.hit->corner == 3) side = -side;
      const float g = std::min(car.hit->scrape * 0.03f, 1.0f) * scratch->gain;
      // The side away from the scrape is lowered: g = 0.6 and side = 0.5 give right 0.6 and left
      // 0.3, so gain is about 0.47 and pan about 0.41.
      const float right = clamp01(g * (side < 0 ? side + 1 : 1.0f));
      const float left = clamp01(g * (side > 0 ? 1 - side : 1.0f));
      const float gain = std::sqrt(left * left + right * right) * 0.70710677f;
      req = {.active = true,
             .gain = gain,
             .pan = gain > 0 ? std::atan2(right, left) / 0.7853982f - 1 : 0.0f};
    }
    host.update_slot(ra.scrape, scratch, req);
  }
  if (advanced && car.bump) {
    const uint16_t t = car.bump->id;
    const float v = car.bump->strength;
    // A bump of the same type is ignored while its sound plays, so lasting contact does not
    // restart it; a different type cuts it off.
    if (!(ra.collision.started && ra.collision_type == t && playing(host, ra.collision))) {
      // Strength 0 gives 0.5, 15 gives 0.75, and 30 or more gives 1.
      float gain = std::min(v / 30 * 0.5f + 0.5f, 1.0f);
      std::optional<std::string> sample;
      float pitch = 1;
      if (t != 0) {
        // A type with no sheet entry makes no sound, but the previous collision sound is still
        // stopped below.
        if (t < 16 && ra.col_sounds[t].sample) {
          sample = ra.col_sounds[t].sample;
          pitch = ra.col_sounds[t].pitch > 0 ? ra.col_sounds[t].pitch : 1.0f;
        }
      } else {
        const uint32_t c0 = ra.choose();
        if (v >= 30) {
          sample = "majcrash.wav", gain = 1;
        } else {
          sample = c0 % 2 ? "barrel.wav" : "crash2.wav";
        }
      }
      stop(host, ra.collision);
      if (sample)
        ra.collision =
            host.play_once(*sample, {.gain = gain * s, .pitch = pitch, .pan = 0, .looping = false});
      ra.collision_type = t;
    }
  }
}

// Gear changes, the start lights, the checkpoints and the finish.
void race_calls(RaceAudioHost& host, RaceAudio& ra, const kelv_sim::session::Race& race,
                const kelv_sim::session::RaceCar& rc) {
  const float s = host.sfx_volume;
  const auto& car = rc.car;
  // Gears.
  if (car.gear != ra.last_gear) {
    if (car.manual)
      host.play_once("gear3.wav", {.gain = 0.7f * s, .pitch = 1, .pan = 0, .looping = false});
    // The gear is followed for automatic cars too; only the sound depends on manual.
    ra.last_gear = car.gear;
  }

  // Start lights.
  auto once = [&](std::string_view name, float gain) {
    host.play_once(name, {.gain = gain, .pitch = 1, .pan = 0, .looping = false});
  };
  if (race.countdown <= 0) {
    if (!ra.go_played) {
      ra.go_played = true;
      once("starten/go!.wav", s);
    }
  } else {
    const auto d = race.countdown_digit();
    const int32_t n = d ? int32_t(d->digit) : 0;
    // A sound plays on each change to 3, 2 or 1. The stored digit starts at 4, so the first 3
    // counts as a change.
    if (n != ra.digit && n >= 1 && n <= 3) once("starten/!32.wav", 0.9f * s);
    ra.digit = n;
  }

  // Checkpoints and the finish.
  const auto& r = rc.progress.last_checkpoint;
  if (r && (!ra.checkpoint || *ra.checkpoint != *r)) {
    once("starten/checkpoint.wav", 0.9f * s);
    ra.checkpoint = r;
  } else if (!r) {
    // Forgetting the checkpoint lets the same one sound again after the progress has been cleared.
    ra.checkpoint.reset();
  }
  if (rc.progress.finished && !ra.finish_played) {
    ra.finish_played = true;
    once("finish2.wav", s);
  }
}

}  // namespace

void RaceAudio::update(RaceAudioHost& host, const kelv_sim::session::Race& race,
                       const Listener& listener, float dt) {
  if (!host.race) return;
  RaceAudio& ra = *host.race;
  const float s = host.sfx_volume;
  auto& audio = host.audio;

  // Engine mode change.
  if (host.simulated_engine != ra.simulated) {
    for (VoiceRef& v : ra.classic_voices) stop(host, v);
    for (const auto& [slot, id] : ra.pack_voices) audio.stop_voice(slot, id);
    start_engine(host, ra);
    ra.simulated = host.simulated_engine;
  }
  // listener.car must be a valid index into race.cars; it is not checked here.
  const auto& rc = race.cars[listener.car];
  const auto& car = rc.car;
  const Frame frame = Frame::of(listener);
  const std::vector<Material>& mats = race.world.materials;
  engine_step(host, ra, race, rc, listener.in_car, dt);

  // Backfire: the pedal released above 70% of max rpm; while the car keeps
  // coasting over it, a new burst follows each one that ended.
  if (car.over_rev && !playing(host, ra.burst))
    ra.burst = host.play_once(ra.choose() % 2 ? "eburst1.wav" : "eburst2.wav",
                              {.gain = 0.9f * s, .pitch = 1, .pan = 0, .looping = false});

  other_cars(host, ra, race, listener, frame);
  ambience(host, ra, race, frame);
  surface_sounds(host, ra, car, mats, listener);
  impacts(host, ra, race, car, mats);
  race_calls(host, ra, race, rc);
}

}  // namespace kelvview::race_audio

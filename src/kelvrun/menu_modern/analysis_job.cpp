// The re-simulation job of a race replay: started on the Game's job
// registry, polled once a frame on the analysis screen.

#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"

namespace kelvrun::menu_modern::analysis_data {

// Without a usable outline nothing starts, and a job already running is left alone.
void start_job(front::Game& game, uint8_t side, const fs::path& path, const LapChoice& choice,
               LapSource source, const ResimBody& body) {
  AnalysisData& a = *game.analysis;
  const auto* outline = usable_outline(game, a.track);
  if (!outline) return;
  // Must be read before the source is moved into the work below.
  std::string track = track_text_of(game.installed->tracks, source);
  jobs::CompareLapsJob work{std::move(source), *outline, game.installed->game_dir,
                            std::make_shared<std::atomic<float>>(0.0f),
                            std::make_shared<std::atomic<bool>>(false)};
  // These shared pointers are copied before the work is moved away, so the job and the screen's
  // record keep using the same progress value and cancel flag.
  auto progress = work.progress;
  auto cancel = work.cancel;
  auto [tx, rx] = jobs::channel<jobs::LapResult>();
  // The registry's bodies are copyable: the owned parts travel in a box.
  struct Owned {
    jobs::Sender<jobs::LapResult> tx;
    jobs::CompareLapsJob work;
    ResimBody body;
  };
  auto owned = std::make_shared<Owned>(Owned{std::move(tx), std::move(work), body});
  game.jobs_in_use().start(
      [owned] {
        // A body passed by the caller replaces the standard comparison. Either way the sender and
        // the work are moved out of the box, so the function can do its work only once.
        if (owned->body)
          owned->body(std::move(owned->tx), std::move(owned->work));
        else
          jobs::compare_laps(std::move(owned->tx), std::move(owned->work));
      },
      cancel);
  a.job.reset();  // cancels a running one
  // The record keeps the path, choice and side, because poll_job needs them to apply the result.
  // Any nonzero side becomes 1.
  a.job.emplace(ResimJob{choice, std::move(rx), path, std::move(progress), cancel,
                         uint8_t(side ? 1 : 0), std::move(track), CancelOnDrop(cancel)});
}

// Takes at most one result per call; while none has arrived the job stays in place for the next
// frame.
void poll_job(front::Game& game) {
  AnalysisData& a = *game.analysis;
  if (!a.job) return;
  std::optional<jobs::LapResult> got;
  const jobs::Poll p = a.job->results.poll(got);
  if (p == jobs::Poll::Empty) return;
  // A sender that went away without a result is turned into an error, so the job still ends with a
  // notice instead of waiting forever.
  if (p == jobs::Poll::Gone || !got)
    got.emplace(std::unexpected(SourceError::not_rebuilt("the re-simulation stopped")));
  // The job leaves the record before its result is applied.
  ResimJob job = std::move(*a.job);
  // Moving out of an optional leaves it engaged, so the reset is what marks that no job is
  // running.
  a.job.reset();
  if (*got) {
    auto rec =
        std::make_shared<const AnalysedRecording>(AnalysedRecording{std::move(**got), job.track});
    // The recording is stored under its path, replacing an earlier one, and the same object is
    // then used to fill the side. The sound is picked after set_side, by whether a notice stands
    // at that point.
    a.analysed.insert_or_assign(job.path, rec);
    set_side(game, job.side, job.path, *rec, job.choice);
    game.menu_sounds.push_back({0, a.notice ? front::sound::REQUESTER : front::sound::SELECT});
  } else if (got->error().kind != SourceError::Kind::Cancelled) {
    // A cancelled job skips this branch and so ends without notice or sound.
    a.notice = lap_source(job.path, got->error());
    // The error is also kept by path, apart from the notice, which the player's next confirm or
    // back key clears.
    a.failed.insert_or_assign(job.path, got->error());
    game.menu_sounds.push_back({0, front::sound::REQUESTER});
  }
  // Reached after success, failure and cancellation alike.
  gather_laps(game);
}

}  // namespace kelvrun::menu_modern::analysis_data

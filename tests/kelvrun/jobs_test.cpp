/*
 * Exercises the channel between a worker and its receiver, the registry that runs the workers, and
 * the jobs built on both: screenshots, the lap file dialog and the lap comparison. A job owns its
 * sender, so the receiver sees a value, or learns that the sender is gone once the job lets go of
 * it. Leaving a registry's scope cancels and joins its jobs, and several tests put the registry in
 * an inner block so that their checks run after that.
 */
#include "kelvrun/jobs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.hpp"

using namespace kelvrun::jobs;
namespace fs = std::filesystem;

namespace {

// Spins until the channel has a value or has lost its sender, so it does not return Empty. It
// would loop for ever on a sender that stays alive without sending.
template <typename T>
Poll wait_poll(Receiver<T>& rx, std::optional<T>& out) {
  for (;;) {
    const Poll p = rx.poll(out);
    if (p != Poll::Empty) return p;
    std::this_thread::yield();
  }
}

// Binary mode, since it also reads PNG files.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first line and mode 0755 let the file be started directly as a dialog program.
fs::path script(const kelv_test::TempDir& dir, std::string_view name, std::string_view body) {
  const fs::path p = dir.write(name, std::string("#!/bin/sh\n") + std::string(body) + "\n");
  ::chmod(p.c_str(), 0755);
  return p;
}

// Four bytes a pixel: a 2 x 2 picture needs 16 bytes. Whoever changes the size must resize the
// pixels too.
ScreenshotJob shot(const fs::path& folder, const fs::path& file) {
  return {folder, file, std::vector<uint8_t>(2 * 2 * 4, 200), 2, 2};
}

}  // namespace

// The waiting poll returns at once without wait, and with it waits for a
// worker's value or for the worker to end without one.
TEST(Jobs, WaitingPollWaitsForTheValueOrTheSendersEnd) {
  JobRegistry jobs;
  for (const bool sends : {true, false}) {
    SCOPED_TRACE(sends ? "sends" : "ends without a value");
    auto [tx, rx] = channel<int>();
    std::optional<int> v;
    // The sender is alive and silent, so a poll without wait has to report Empty.
    EXPECT_EQ(rx.poll(v, false), Poll::Empty);
    // The pointer is moved into the worker's closure, so its reset destroys the sender at that
    // point. A copy left here would keep the channel open, and the waiting poll of the second
    // round would not end.
    auto held = std::make_shared<Sender<int>>(std::move(tx));
    jobs.start([held = std::move(held), sends]() mutable {
      // The pause gives the poll below time to start waiting before the worker acts.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (sends) held->send(5);
      held.reset();
    });
    EXPECT_EQ(rx.poll(v, true), sends ? Poll::Value : Poll::Gone);
    EXPECT_EQ(v, sends ? std::optional<int>(5) : std::nullopt);
  }
}

TEST(Jobs, ChannelNothingYetThenValueThenSenderGone) {
  auto [tx, rx] = channel<int>();
  std::optional<int> v;
  EXPECT_EQ(rx.poll(v), Poll::Empty);
  tx.send(7);
  EXPECT_EQ(rx.poll(v), Poll::Value);
  EXPECT_EQ(v, 7);
  { auto gone = std::move(tx); }
  // The sender was moved into a local that ended with its block. The value 7 was already taken, so
  // nothing is left to deliver before Gone.
  EXPECT_EQ(rx.poll(v), Poll::Gone);

  // A job that ends without sending shows as the sender gone.
  JobRegistry jobs;
  auto [tx2, rx2] = channel<int>();
  auto held = std::make_shared<Sender<int>>(std::move(tx2));
  jobs.start([held = std::move(held)]() mutable { held.reset(); });
  std::optional<int> none;
  EXPECT_EQ(wait_poll(rx2, none), Poll::Gone);
  EXPECT_FALSE(none);
}

TEST(Jobs, RegistryCancelsAndJoinsAtShutdown) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    // The job spins until its flag is set, so the registry has to cancel before it joins; the
    // other order would hang here.
    JobRegistry jobs;
    jobs.start(
        [cancel, finished] {
          while (!cancel->load()) std::this_thread::yield();
          finished->store(true);
        },
        cancel);
    EXPECT_EQ(jobs.running(), 1u);
  }  // the registry's end cancels and joins
  // Cancelling alone would not guarantee this: the flag is set at the job's very end, so the
  // registry must also have waited for it.
  EXPECT_TRUE(finished->load());

  JobRegistry jobs;
  jobs.start([] {});
  while (jobs.running() > 0) jobs.reap();
  jobs.shutdown();
  bool ran = false;
  jobs.start([&ran] { ran = true; });  // after shutdown nothing starts
  EXPECT_EQ(jobs.running(), 0u);
  EXPECT_FALSE(ran);
}

TEST(Jobs, ScreenshotNamesSkipTakenNumbersAndNeverReplaceAFile) {
  kelv_test::TempDir dir;
  const fs::path folder = dir.path() / "Kelvrun";
  EXPECT_EQ(next_screenshot_name(folder), folder / "Kelvrun0000.png");
  dir.write("Kelvrun/Kelvrun0000.png", "zero");
  dir.write("Kelvrun/Kelvrun0002.png", "two");
  // The lowest free number is taken, here the gap between 0 and 2, not the one after the highest.
  const auto name = next_screenshot_name(folder);
  ASSERT_EQ(name, folder / "Kelvrun0001.png");

  testing::internal::CaptureStdout();
  ASSERT_EQ(save_screenshot(shot(folder, *name)), folder / "Kelvrun0001.png");
  // A second shot that picked the same name moves on past the taken numbers.
  ASSERT_EQ(save_screenshot(shot(folder, *name)), folder / "Kelvrun0003.png");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            fmt::format("screenshot: {}\nscreenshot: {}\n", (folder / "Kelvrun0001.png").string(),
                        (folder / "Kelvrun0003.png").string()));
  EXPECT_EQ(read_all(folder / "Kelvrun0002.png"), "two");
  // Bytes 1 to 3 of a PNG signature are the letters PNG.
  EXPECT_EQ(read_all(folder / "Kelvrun0001.png").substr(1, 3), "PNG");
  // Numbers 0000 to 0003 make four; a leftover temporary file would be a fifth.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // no temporary file left behind
}

// A screenshot is a file for other programs: the usual mode under the umask.
TEST(Jobs, ScreenshotIsReadableAsTheUmaskAllows) {
  kelv_test::TempDir dir;
  const fs::path folder = dir.path() / "Kelvrun";
  // The expected mode is 0666 without the mask's bits: 0666 with 027 removed is 0640. Every round
  // asks for the same name and moves on to a free one, so the check uses the returned path.
  for (const auto& [mask, mode] : {std::pair{022u, 0644u}, {027u, 0640u}, {077u, 0600u}}) {
    // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test.
    const mode_t old = ::umask(mask);
    testing::internal::CaptureStdout();
    const auto r = save_screenshot(shot(folder, folder / "Kelvrun0000.png"));
    testing::internal::GetCapturedStdout();
    ::umask(old);
    ASSERT_TRUE(r) << r.error();
    struct stat st {};
    ASSERT_EQ(::stat(r->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "umask " << mask;
  }
}

TEST(Jobs, ScreenshotIntoAFolderThatCannotBeMade) {
  kelv_test::TempDir dir;
  // A regular file in the parent's place makes creating the folder fail for any user, root
  // included.
  dir.write("blocker", "a file where the folder should be");
  const fs::path folder = dir.path() / "blocker" / "Kelvrun";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const auto r = save_screenshot(shot(folder, folder / "Kelvrun0000.png"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(err,
            fmt::format("screenshot: {}: {}\n", (folder / "Kelvrun0000.png").string(), r.error()));
  EXPECT_FALSE(fs::exists(folder));
}

TEST(Jobs, AScreenshotBeingWrittenCompletesAtShutdown) {
  kelv_test::TempDir dir;
  const fs::path folder = dir.path() / "shots";
  testing::internal::CaptureStdout();
  {
    JobRegistry jobs;
    ScreenshotJob job = shot(folder, folder / "Kelvrun0000.png");
    // 256 x 256 pixels take longer to write than the small picture, so the registry's end is
    // likely to meet a job still at work. The job has no cancel flag and must be waited for.
    job.width = job.height = 256;
    job.pixels.assign(256 * 256 * 4, 9);
    jobs.start([job = std::move(job)] { save_screenshot(job); });
  }
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(folder / "Kelvrun0000.png"));
}

TEST(Jobs, LapFileDialog) {
  kelv_test::TempDir dir;
  struct Case {
    const char* body;
    std::optional<fs::path> answer;
  };
  const Case cases[] = {
      {"echo /laps/best lap.ghl", fs::path("/laps/best lap.ghl")},
      {"exit 1", std::nullopt},               // cancelled
      {"echo /x.krr; exit 5", std::nullopt},  // failed
  };
  // choose_lap_file runs on this thread and has sent its answer when it returns, so a single poll
  // is enough. The newline of echo is dropped but the space in the name stays, and output followed
  // by a non-zero exit does not count.
  for (const Case& c : cases) {
    const DialogProgram p{script(dir, "dialog.sh", c.body).string()};
    auto [tx, rx] = channel<std::optional<fs::path>>();
    choose_lap_file(std::move(tx), p, nullptr);
    // The outer optional tells whether an answer came, the inner one whether a file was chosen.
    std::optional<std::optional<fs::path>> v;
    ASSERT_EQ(rx.poll(v), Poll::Value) << c.body;
    EXPECT_EQ(*v, c.answer) << c.body;
  }

  // The fixed command line: the stand-in program writes its arguments back.
  const DialogProgram echo{script(dir, "args.sh", "printf '%s|' \"$@\"").string()};
  auto [tx, rx] = channel<std::optional<fs::path>>();
  choose_lap_file(std::move(tx), echo, nullptr);
  std::optional<std::optional<fs::path>> v;
  // The printed arguments arrive as if they were the chosen path, each closed by a bar, so an
  // extra or split argument would show.
  ASSERT_EQ(rx.poll(v), Poll::Value);
  EXPECT_EQ(v->value().string(),
            "--file-selection|--title=Choose a lap to compare|--file-filter=Kelvrun laps (.ghl "
            ".krr .QDE) | *.ghl *.GHL *.krr *.KRR *.qde *.QDE|");
}

TEST(Jobs, NoDialogProgram) {
  auto [tx, rx] = channel<std::optional<fs::path>>();
  testing::internal::CaptureStderr();
  // Without a program the answer is still sent, as no file, so a receiver is not left waiting.
  choose_lap_file(std::move(tx), {"kelvrun-no-such-dialog-program"}, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no file dialog available: install zenity\n");
  std::optional<std::optional<fs::path>> v;
  ASSERT_EQ(rx.poll(v), Poll::Value);
  EXPECT_FALSE(*v);
}

TEST(Jobs, ShutdownEndsARunningDialog) {
  kelv_test::TempDir dir;
  // With exec the sleep takes over the shell's process, so ending the published pid ends the sleep
  // itself.
  const DialogProgram p{script(dir, "slow.sh", "exec sleep 30").string()};
  auto [tx, rx] = channel<std::optional<fs::path>>();
  {
    JobRegistry jobs;
    auto held = std::make_shared<Sender<std::optional<fs::path>>>(std::move(tx));
    // The atomic lives in the registry. The job stores the dialog's process id there, which is how
    // shutdown can reach it. The loop below waits for it, so that the registry does not end before
    // the dialog runs.
    std::atomic<int>* pid = &jobs.dialog_pid();
    jobs.start([held = std::move(held), p, pid] { choose_lap_file(std::move(*held), p, pid); });
    while (jobs.dialog_pid().load() == 0) std::this_thread::yield();
  }  // returns at once: the dialog is ended, its job joined
  std::optional<std::optional<fs::path>> v;
  ASSERT_EQ(rx.poll(v), Poll::Value);
  EXPECT_FALSE(*v);
}

TEST(Jobs, CompareLapsSendsItsOneResult) {
  JobRegistry jobs;
  auto [tx, rx] = channel<LapResult>();
  auto job = std::make_shared<CompareLapsJob>();
  job->source = kelv_sim::ghost::Ghost{};  // an empty ghost: no lap to cut
  job->progress = std::make_shared<std::atomic<float>>(0.0f);
  job->cancel = std::make_shared<std::atomic<bool>>(false);
  auto held = std::make_shared<Sender<LapResult>>(std::move(tx));
  // The cancel flag is read as an argument before the worker starts. Once it runs, the worker
  // moves out of *job, so job must not be read here afterwards.
  jobs.start([held = std::move(held), job] { compare_laps(std::move(*held), std::move(*job)); },
             job->cancel);
  std::optional<LapResult> v;
  ASSERT_EQ(wait_poll(rx, v), Poll::Value);
  EXPECT_EQ(wait_poll(rx, v), Poll::Gone);  // once the job has returned
}

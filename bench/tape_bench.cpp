// The companion against its floor: backing up a full 1.44 MB floppy image to a tape file with
// TAPE.EXE (which reads the backup back and syncs it before it counts), and with mcopy -s,
// tar --create, tar --compare and sync run by hand; then BACKUP, DIR, RESTORE to a folder and
// VERIFY of a full 2.88 MB image against the same work by hand. Prints a line each
// (./scripts/bench).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program without a shell, its output thrown away; true when it succeeded.
bool Run(const std::vector<std::string>& command) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A formatted floppy filled to the last few clusters: 89 files of 31 clusters in 3 folders (of
// 512 bytes on a 1.44 MB disk, of 1024 on a 2.88 MB one).
void MakeFullFloppy(const fs::path& folder, const fs::path& image, int kilobytes = 1440) {
  const fs::path source = folder / ("disk" + std::to_string(kilobytes));
  for (int i = 0; i < 89; ++i) {
    const fs::path file = source / ("DIR" + std::to_string(i % 3)) / ("FILE" + std::to_string(i));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(
        static_cast<std::size_t>(31 * 512 * kilobytes / 1440), static_cast<char>('A' + i % 26));
  }
  std::vector<std::string> copy = {"mcopy", "-i", image.string(), "-s", "-m"};
  for (const auto& entry : fs::directory_iterator(source)) copy.push_back(entry.path().string());
  copy.push_back("::/");
  if (!Run({"mformat", "-i", image.string(), "-C", "-f", std::to_string(kilobytes), "::"}) ||
      !Run(copy)) {
    std::fprintf(stderr, "tape_bench: cannot make the floppy image\n");
    std::exit(1);
  }
}

// The median time of `runs` runs of `work` in milliseconds, `prepare` run untimed before each.
double MedianTime(int runs, const std::function<void()>& prepare,
                  const std::function<bool()>& work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    prepare();
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "tape_bench: a run failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(times);
}

std::string Compared(const char* what, double ours, double by_hand) {
  char text[128];
  std::snprintf(text, sizeof text, "%s %.1f ms against %.1f ms by hand (%.2fx)", what, ours,
                by_hand, ours / by_hand);
  return text;
}

// BACKUP, DIR, RESTORE to a folder and VERIFY of a full 2.88 MB image, each against mtools and
// GNU tar doing the same by hand (the attributes and the label read as well).
void MeasureAFullBackupRoundTrip(const fs::path& folder, int runs) {
  const fs::path image = folder / "floppy288.img";
  const fs::path tape = folder / "tape288.tar";
  const fs::path out = folder / "restored";
  const fs::path staging = folder / "staged";
  MakeFullFloppy(folder, image, 2880);
  std::ofstream(folder / "mtoolsrc288") << "drive a: file=\"" << image.string() << "\"\n";
  setenv("MTOOLSRC", (folder / "mtoolsrc288").c_str(), 1);
  setenv("TAPE", tape.c_str(), 1);
  const auto clean = [&] {
    fs::remove_all(out);
    fs::remove_all(staging);
  };
  // The disk read as TAPE.EXE reads it: the files, their DOS attributes and the disk's label,
  // which BACKUP keeps and VERIFY compares.
  const auto by_hand_read = [&] {
    fs::create_directories(staging);
    return Run({"mcopy", "-s", "-m", "-n", "-Q", "-b", "a:/*", staging.string() + "/"}) &&
           Run({"mattrib", "-/", "a:/"}) && Run({"mlabel", "-s", "a:"});
  };
  const auto companion = [](std::vector<std::string> words) {
    words.insert(words.begin(), TAPE_EXE_BINARY);
    return [words] { return Run(words); };
  };

  const double backup = MedianTime(
      runs, [&] { fs::remove(tape); }, companion({"BACKUP", "A:\\*.*", "/s/T=FULL"}));
  const double backup_by_hand = MedianTime(runs, clean, [&] {
    // As the 1.44 MB floor: written, compared with what was read, synced.
    const std::string by_hand_tape = tape.string() + ".hand";
    return by_hand_read() &&
           Run({"tar", "-c", "--format=posix", "--label=FULL", "-f", by_hand_tape, "-C",
                staging.string(), "DIR0", "DIR1", "DIR2"}) &&
           Run({"tar", "--compare", "-f", by_hand_tape, "-C", staging.string()}) &&
           Run({"sync", by_hand_tape, folder.string()});
  });
  const double dir = MedianTime(
      runs, [] {}, companion({"DIR", "1"}));
  const double dir_by_hand = MedianTime(
      runs, [] {},
      [&] {
        return Run({"tar", "--list", "--verbose", "--file=" + tape.string()});
      });
  const double restore = MedianTime(runs, clean, companion({"RESTORE", "1", out.string()}));
  const double restore_by_hand = MedianTime(runs, clean, [&] {
    fs::create_directories(out);
    return Run({"tar", "--extract", "--file=" + tape.string(), "--directory=" + out.string()});
  });
  const double verify = MedianTime(runs, clean, companion({"VERIFY", "1", "A:"}));
  const double verify_by_hand = MedianTime(runs, clean, [&] {
    return by_hand_read() &&
           Run({"tar", "--compare", "--file=" + tape.string(), "--directory=" + staging.string()});
  });
  std::printf(
      "Full 2.88 MB image, TAPE.EXE against mtools and GNU tar by hand (medians of %d "
      "runs): %s; %s; %s; %s.\n",
      runs, Compared("BACKUP", backup, backup_by_hand).c_str(),
      Compared("DIR", dir, dir_by_hand).c_str(),
      Compared("RESTORE to a folder", restore, restore_by_hand).c_str(),
      Compared("VERIFY", verify, verify_by_hand).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 && std::string(argv[1]) == "--quick" ? 5 : 21;
  const fs::path folder =
      fs::temp_directory_path() / ("tapefront-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path image = folder / "floppy.img";
  const fs::path tape = folder / "tape.tar";
  const fs::path staging = folder / "by-hand";
  MakeFullFloppy(folder, image);
  std::ofstream(folder / "mtoolsrc") << "drive a: file=\"" << image.string() << "\"\n";
  setenv("MTOOLSRC", (folder / "mtoolsrc").c_str(), 1);
  setenv("TAPE", tape.c_str(), 1);

  const std::vector<std::string> companion = {TAPE_EXE_BINARY, "BACKUP", "A:\\*.*", "/s/a/T=FULL"};
  std::vector<double> ours, floor;
  for (int run = 0; run < runs; ++run) {
    fs::remove(tape);
    auto start = Clock::now();
    const bool backed_up = Run(companion);
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    fs::remove(tape);
    start = Clock::now();
    fs::create_directories(staging);
    bool by_hand = Run({"mcopy", "-s", "-m", "-n", "-Q", "-b", "a:/*", staging.string() + "/"});
    by_hand = by_hand && Run({"tar", "-c", "--format=posix", "--label=FULL", "-f", tape.string(),
                              "-C", staging.string(), "DIR0", "DIR1", "DIR2"});
    by_hand = by_hand && Run({"tar", "--compare", "-f", tape.string(), "-C", staging.string()});
    // The companion syncs the tape file and its folder before it says "backed up"; so does the
    // user who wants the same.
    by_hand = by_hand && Run({"sync", tape.string(), folder.string()});
    fs::remove_all(staging);
    floor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!backed_up || !by_hand) {
      std::fprintf(stderr, "tape_bench: a backup failed\n");
      return 1;
    }
  }
  const double a = Median(ours), b = Median(floor);
  std::printf(
      "\nFull 1.44 MB floppy image to a tape file, read back: TAPE.EXE %.1f ms, mcopy -s + tar "
      "--create + tar --compare + sync by hand (the floor) %.1f ms, %+.1f %% (medians of %d runs).\n",
      a, b, (a / b - 1) * 100, runs);
  std::fflush(stdout);  // before the next fork, or each child writes the line again
  MeasureAFullBackupRoundTrip(folder, runs);
  fs::remove_all(folder);
}

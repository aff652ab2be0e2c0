// The companion against its floor: backing up a full 1.44 MB floppy image to a tape file with
// TAPE.EXE (which reads the backup back and syncs it before it counts), and with mcopy -s,
// tar --create, tar --compare and sync run by hand. Prints one line (./scripts/bench).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A formatted floppy filled to the last few clusters: 89 files of 31 clusters in 3 folders.
void MakeFullFloppy(const fs::path& folder, const fs::path& image) {
  const fs::path source = folder / "disk";
  for (int i = 0; i < 89; ++i) {
    const fs::path file = source / ("DIR" + std::to_string(i % 3)) / ("FILE" + std::to_string(i));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(31 * 512, static_cast<char>('A' + i % 26));
  }
  std::vector<std::string> copy = {"mcopy", "-i", image.string(), "-s", "-m"};
  for (const auto& entry : fs::directory_iterator(source)) copy.push_back(entry.path().string());
  copy.push_back("::/");
  if (!Run({"mformat", "-i", image.string(), "-C", "-f", "1440", "::"}) || !Run(copy)) {
    std::fprintf(stderr, "tape_bench: cannot make the floppy image\n");
    std::exit(1);
  }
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
  fs::remove_all(folder);
  const double a = Median(ours), b = Median(floor);
  std::printf(
      "\nFull 1.44 MB floppy image to a tape file, read back: TAPE.EXE %.1f ms, mcopy -s + tar "
      "--create + tar --compare + sync by hand (the floor) %.1f ms, %+.1f %% (medians of %d runs).\n",
      a, b, (a / b - 1) * 100, runs);
}

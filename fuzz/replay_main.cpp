// Runs a fuzz target over files given on the command line (or every file of
// the directories given), for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Calls the linked target's set-up once if it has any, then passes it each file's bytes in turn
// within one process; a check that traps or aborts ends the whole run there, so the failure count
// covers only files that could not be opened.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so a target that defines no set-up still links; its address is then null, which main tests
// before calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {
int replay(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 1;
  }
  // The extra parentheses keep this from parsing as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  return 0;
}
}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int failures = 0, runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      // Not recursive: files in subdirectories are skipped.
      for (const auto &entry : std::filesystem::directory_iterator(p)) {
        if (entry.is_regular_file()) {
          failures += replay(entry.path());
          ++runs;
        }
      }
    } else {
      failures += replay(p);
      ++runs;
    }
  }
  std::printf("%d inputs replayed\n", runs);
  // Zero runs also exit with 1, so an empty directory or a missing argument cannot pass as
  // success.
  return failures == 0 && runs > 0 ? 0 : 1;
}

// Program entry: the version request; the rest of the command line comes later.
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kVersion = "0.9.2";
}

int main(int argc, char** argv) {
  // --version wins wherever it stands, over every other argument.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kelvrun %s\n", kVersion);
      return 0;
    }
  }
  std::fputs("usage: kelvrun [GAME_FOLDER] [--version]\n", stderr);
  return 2;
}

// The kelvrun executable.
#include <string>
#include <vector>

#include "kelv-data/game.hpp"
#include "kelvrun/main/entry.hpp"
#include "kelvrun/shell/message_box.hpp"

// Passes run the real folder search and message box, which tests can replace; its result is the
// exit code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return kelvrun::main::run(args, kelv_data::game::find_game_dir,
                            kelvrun::shell::message_box::show_error);
}

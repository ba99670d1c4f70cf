// The help texts of the option rows, as the option table holds them.

#include "kelvrun/game/classic/help_texts.hpp"

#include "kelvrun/game/option_table.hpp"

namespace kelvrun::front {

std::string_view row_help(GfxRow row) {
  return option_row(row).help;
}

std::string_view modern_row_help(GfxRow row) {
  const OptionRow& d = option_row(row);
  return d.modern_help.empty() ? d.help : d.modern_help;
}

}  // namespace kelvrun::front

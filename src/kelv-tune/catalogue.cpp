/*
 * Scans the rows linearly for a shader constant, cutting each candidate row's path but not the
 * caller's.
 */
#include "kelv-tune/catalogue.hpp"

#include "kelv-tune/white.hpp"

namespace kelv_tune::catalogue {

bool is_wgsl_constant(Catalogue rows, std::string_view file, std::string_view name) {
  for (const ConstInfo& row : rows) {
    if (row.const_kind() == ConstKind::Wgsl && row.name == name &&
        white::last_component(row.file) == file)
      return true;
  }
  // An empty catalogue also ends here.
  return false;
}

}  // namespace kelv_tune::catalogue

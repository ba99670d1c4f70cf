#include "kelv-tune/overrides.hpp"

#include <map>
#include <mutex>

#include "kelv-tune/white.hpp"

namespace kelv_tune::tune {
namespace {

// std::string compares its bytes as unsigned char, shorter first on a common
// prefix: the byte order the snapshot promises.
using Key = std::pair<std::string, std::string>;

struct WgslOverrides {
  std::mutex lock;
  std::map<Key, std::string, std::less<>> map;
};

WgslOverrides& store() {
  static WgslOverrides s;  // created empty on first use, never destroyed early
  return s;
}

}  // namespace

void set_wgsl_override(std::string_view file, std::string_view constant,
                       std::optional<std::string_view> value) {
  Key key{std::string(white::last_component(file)), std::string(constant)};
  WgslOverrides& s = store();
  std::lock_guard guard(s.lock);
  if (value) {
    s.map.insert_or_assign(std::move(key), std::string(white::trim(*value)));
  } else {
    s.map.erase(key);
  }
}

std::vector<WgslOverride> wgsl_overrides() {
  WgslOverrides& s = store();
  std::lock_guard guard(s.lock);
  std::vector<WgslOverride> out;
  out.reserve(s.map.size());
  for (const auto& [key, value] : s.map) out.push_back({key.first, key.second, value});
  return out;
}

std::vector<std::pair<std::string, std::string>> wgsl_overrides_of(std::string_view file) {
  WgslOverrides& s = store();
  std::lock_guard guard(s.lock);
  std::vector<std::pair<std::string, std::string>> out;
  for (auto it = s.map.lower_bound(Key{std::string(file), std::string()});
       it != s.map.end() && it->first.first == file; ++it)
    out.emplace_back(it->first.second, it->second);
  return out;
}

}  // namespace kelv_tune::tune

// Every tunable the program's libraries declare, and the catalogue made from
// their sources. These hold for any set of declarations the build accepts;
// they guard the registry as later libraries add tunables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "kelv-tune/registry.hpp"
#include "kelv-tune/white.hpp"

namespace tune = kelv_tune::tune;
namespace catalogue = kelv_tune::catalogue;

TEST(ProgramRegistry, EveryTunableHasAUniqueKeyAndADocumentedRange) {
  std::set<std::string> keys;
  for (const tune::Tunable& t : kelv_tune::TUNABLES) {
    const tune::TunableInfo& info = t.info();
    std::string key = std::string(info.module_path) + "::" + std::string(info.name);
    EXPECT_TRUE(keys.insert(key).second) << key;
    EXPECT_TRUE(tune::doc_range(info.doc)) << key;
    EXPECT_FALSE(t.changed()) << key;
    EXPECT_TRUE(info.doc.ends_with('\n')) << key;
    EXPECT_TRUE(info.file.ends_with(".cpp")) << key;
  }
}

TEST(ProgramRegistry, TunableRowsCorrespondOneToOne) {
  std::multiset<std::string> from_rows, from_registry;
  for (const catalogue::ConstInfo& r : kelv_tune::CONSTANTS) {
    if (r.const_kind() != catalogue::ConstKind::Tunable) continue;
    std::string file(r.file);
    std::replace(file.begin(), file.end(), '/', '\\');
    from_rows.insert(std::string(r.name) + " " + file);
  }
  for (const tune::Tunable& t : kelv_tune::TUNABLES)
    from_registry.insert(std::string(t.info().name) + " " + std::string(t.info().file));
  EXPECT_EQ(from_rows, from_registry);
}

TEST(ProgramRegistry, ShaderRowsAreUniquePerFile) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const catalogue::ConstInfo& r : kelv_tune::CONSTANTS) {
    if (r.const_kind() != catalogue::ConstKind::Wgsl) continue;
    auto file = std::string(kelv_tune::white::last_component(r.file));
    EXPECT_TRUE(seen.emplace(file, std::string(r.name)).second) << file << " " << r.name;
  }
  // Until the renderer's shader sources are in the tree, the rows of
  // src/kelv-tune/expected_shader_constants.txt stand in for them: every
  // shader constant a tune.cfg line may name. A source that lands replaces
  // its file's expected rows and should declare the same constants.
  EXPECT_EQ(seen.size(), 218u) << "the shader constants differ from the expected list";
}

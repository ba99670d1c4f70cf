// kelv_tunegen: writes the registry of tunables and the constant catalogue of
// a program as one C++ source, from the program's sources.
//
//   kelv_tunegen --root REPO --list LIST --expected EXPECTED --out OUT.cpp
//
// LIST names the files to scan, one absolute path a line; a line "@NAME"
// starts the files of the next library (libraries keep their order, files
// within one are sorted by path). EXPECTED lists shader constants ("FILE NAME")
// whose sources are not in the tree yet. Exits 1 with "file:line: message" on
// a declaration the registry cannot take.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-tune/scan.hpp"

namespace fs = std::filesystem;
namespace scan = kelv_tune::scan;

namespace {

bool read(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int fail(const std::string& msg) {
  std::fprintf(stderr, "kelv_tunegen: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root, list, expected, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view opt = argv[i];
    if (opt == "--root")
      root = argv[i + 1];
    else if (opt == "--list")
      list = argv[i + 1];
    else if (opt == "--expected")
      expected = argv[i + 1];
    else if (opt == "--out")
      out = argv[i + 1];
    else
      return fail(std::string("unknown option ") + argv[i]);
  }
  if (root.empty() || list.empty() || out.empty())
    return fail("usage: kelv_tunegen --root DIR --list FILE [--expected FILE] --out FILE");

  std::string list_text;
  if (!read(list, list_text)) return fail("cannot read " + list.string());
  std::vector<std::vector<scan::SourceFile>> libraries;
  size_t start = 0;
  while (start < list_text.size()) {
    size_t nl = list_text.find('\n', start);
    std::string line =
        list_text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? list_text.size() : nl + 1;
    if (line.empty()) continue;
    if (line[0] == '@' || libraries.empty()) libraries.emplace_back();
    if (line[0] == '@') continue;
    scan::SourceFile f;
    f.path = fs::path(line).lexically_relative(root).generic_string();
    if (!read(line, f.text)) return fail("cannot read " + line);
    libraries.back().push_back(std::move(f));
  }

  std::vector<scan::ExpectedWgsl> expect;
  if (!expected.empty()) {
    std::string text;
    if (!read(expected, text)) return fail("cannot read " + expected.string());
    auto parsed = scan::parse_expected(text);
    if (!parsed) return fail(expected.string() + ": " + parsed.error());
    expect = std::move(*parsed);
  }

  auto program = scan::scan_program(std::move(libraries), expect);
  if (!program) return fail(program.error());
  std::string cpp = scan::emit_cpp(*program);
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << cpp;
  o.close();
  if (!o) return fail("cannot write " + out.string());
  return 0;
}

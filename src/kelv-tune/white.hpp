#pragma once
// Unicode white space (the White_Space property) over UTF-8 text, and UTF-8
// validation. Bytes that are not white space (including invalid UTF-8) are
// left alone; nothing reads past the text.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kelv_tune::white {

// The byte length of the white-space character starting at s[i], or 0.
size_t space_at(std::string_view s, size_t i);
// The byte length of the white-space character ending at s[end - 1], or 0.
size_t space_before(std::string_view s, size_t end);

// s without leading / trailing white space.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim(std::string_view s);

// The offset of the first white-space character of s, or npos.
size_t find_space(std::string_view s);

// The words of s in order: the non-empty runs between white space; none for
// a blank text. The views point into s.
std::vector<std::string_view> words(std::string_view s);

// Whether s is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool valid_utf8(std::string_view s);

// The part of a path after its last '/' or '\\' (the whole text when there is none).
std::string_view last_component(std::string_view path);

}  // namespace kelv_tune::white

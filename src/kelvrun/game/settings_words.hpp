#pragma once
// Small value readers shared by the settings file reader and the graphics keys
// of settings.cfg.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

// The position of the first word equal to text ignoring ASCII case.
std::optional<size_t> word_index(std::string_view text, std::span<const std::string_view> words);

// A sample count: "off" (any case) is 1; otherwise trailing 'x'/'X' are
// dropped and the rest read as an unsigned decimal (optional '+'), at least 1.
std::optional<uint32_t> samples_word(std::string_view text);

// A colour of up to three signed decimal values (value, then the first two of
// rest), each held to 0..255, missing ones 0; nothing when a value read is
// not a number.
std::optional<Rgb> parse_number(std::string_view value, std::span<const std::string> rest);

// "WxH" split at the first lower-case x, both sides unsigned 32-bit decimals
// (optional '+').
std::optional<Resolution> parse_size(std::string_view text);

// True when the value was read and is one of FRAME_LIMITS.
bool valid_frame_limit(bool is_number, int64_t value);

// Takes one settings.cfg line if its key (ignoring ASCII case) is a graphics
// key kept in the view: value is the second token, rest the tokens after it.
// A value it cannot use leaves the field as it was. Gives whether it took the key.
bool read_remaster_setting(RemasterView& view, std::string_view key, std::string_view value,
                           std::span<const std::string> rest);

}  // namespace kelvrun::front

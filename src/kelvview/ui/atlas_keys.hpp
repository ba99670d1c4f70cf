#pragma once
// The names under which images live in the UI atlas. Fixed keys are constants;
// families are built from a template whose placeholders are decimal numbers
// (no leading zeros) or lower-cased file and sprite-set names.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvview::ui::atlas_key {

inline constexpr std::string_view WHITE = "white";  // 4 x 4 opaque white, always at (0, 0)
inline constexpr std::string_view BG_MENU = "bg:menu";
inline constexpr std::string_view BG_RESULTS = "bg:results";
inline constexpr std::string_view BG_LRESULTS = "bg:lresults";
inline constexpr std::string_view BG_LOADING = "bg:loading";
inline constexpr std::string_view HUD_FONT = "font";      // classic HUD bitmap font picture
inline constexpr std::string_view MENU_FONT = "fnt1";     // classic menu font, 16 x 14 cell grid
inline constexpr std::string_view TRACK_PREVIEW = "tpv";  // run-time slot: selected track's photo
inline constexpr std::string_view MOVIE = "movie";        // run-time slot: 640 x 480 movie frame

// "m:{set}:{frame}": one frame of a classic menu sprite set.
std::string menu_sprite(std::string_view set, uint32_t frame);
// "h:{name}": an image of the classic HUD sheet, by file name without extension.
std::string hud(std::string_view file_name);
// "trk:{n}" and "map:{n}": a track's menu picture and map (tracks 1 to 8).
std::string track(uint32_t n);
std::string map(uint32_t n);
// "pic:{file}" and "duo:{file}": a driver picture and its duotone, file name
// with its extension.
std::string picture(std::string_view file_name);
std::string duotone(std::string_view file_name);
// "car:{n}": a car's menu picture (cars 1 to 10).
std::string car(uint32_t n);
// "cd:{n}": countdown art, 0 for GO, 1 to 3 the digits.
std::string countdown(uint32_t n);

}  // namespace kelvview::ui::atlas_key

#pragma once
// A car's sheet and classic model, and the facts the front end's car list
// keeps of them: the three paint colours, which of them the model wears, a
// bounding sphere and a footprint.
//
// Car sheet: "Game/car{:02}.car" (car number, two digits). Keys read here:
//   FileName           first value: the model's file stem
//   Colour1..Colour3   three numbers each: the classic model's paint colours
// Car model: the MYO file "{FileName}0.MYO" in the game folder.
//
// A paint polygon is a polygon of kind 8 or 9 with a flag bit of 0x60 set;
// its first colour is its paint colour.
//
// Coordinates: the facts are given in the scene's frame, the model's z
// negated. Every function reads the files afresh and keeps nothing.

#include <array>
#include <cstdint>
#include <filesystem>

#include "kelv-data/bytes.hpp"
#include "kelv-data/myo.hpp"
#include "kelv-data/sheet.hpp"

namespace kelvview::scene {

using Rgb = std::array<uint8_t, 3>;

struct CarModel {
  kelv_data::myo::Myo model;
  kelv_data::Sheet sheet;
};

// The car's model and sheet. Errors: the sheet reader's message, "config key
// FileName missing" when the key is absent or has no value, else the model
// file's read or parse message.
kelv_data::Result<CarModel> load_car_model(const std::filesystem::path& root, uint32_t car);

// The first three numbers of each key's line, clamped to 0..255 and truncated;
// black for a key that is absent or has fewer than three numbers. Values that
// are not numbers are skipped.
std::array<Rgb, 3> read_rgb3(const kelv_data::Sheet& sheet, std::string_view key1,
                             std::string_view key2, std::string_view key3);

// Colour1..Colour3 of the car's sheet; all black when the sheet cannot be read.
std::array<Rgb, 3> car_colours(const std::filesystem::path& root, uint32_t car);

// Per paint slot 1..3: 1 when some paint polygon's paint colour equals that
// slot's sheet colour exactly. All three 1 when the model cannot be loaded.
std::array<uint8_t, 3> car_colour_mask(const std::filesystem::path& root, uint32_t car);

// The model's bounding sphere (centre x, y, z with z negated, radius) from its
// header; (0, 0.7, 0, 2.4) when the model cannot be loaded.
std::array<float, 4> car_model_extent(const std::filesystem::path& root, uint32_t car);

// The footprint of the model's positions (centre x, centre z, half width, half
// length) with z negated; NaN coordinates are left out. (0, 0, 1, 2.2) when the
// model cannot be loaded or no position has a number on an axis.
std::array<float, 4> car_model_box(const std::filesystem::path& root, uint32_t car);

// The same facts of a model already loaded.
std::array<uint8_t, 3> colour_mask_of(const CarModel& car);
std::array<float, 4> extent_of(const kelv_data::myo::Myo& model);
std::array<float, 4> box_of(const kelv_data::myo::Myo& model);

inline constexpr std::array<float, 4> DEFAULT_EXTENT = {0.0f, 0.7f, 0.0f, 2.4f};
inline constexpr std::array<float, 4> DEFAULT_BOX = {0.0f, 0.0f, 1.0f, 2.2f};

}  // namespace kelvview::scene

#pragma once
// The movie screen: the playing movie, the queue and what the atlas holds.
//
// One of the parts the Game owns (Game::movies); main thread only.

#include <cstdint>
#include <vector>

#include "kelvrun/game/movie.hpp"

namespace kelvrun::front {

// What the atlas holds: the entry, frame and look of the last upload.
struct MovieUpload {
  uint32_t entry = 0;
  uint32_t shown = 0;
  bool classic = false;
  bool operator==(const MovieUpload&) const = default;
};

struct MovieState {
  MovieSlot movie;
  std::vector<uint32_t> movie_queue;  // taken from its end
  uint32_t movies_played = 0;
  bool movie_frame_uploaded = false;  // the playing movie's front frame is in the atlas
  MovieUpload movie_upload;
  std::vector<uint8_t> movie_rgba;  // the frame being uploaded, reused
};

}  // namespace kelvrun::front

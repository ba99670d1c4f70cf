/*
 * Tests how song files named by track number are recognised, and how a folder's music subfolder
 * becomes maps from track to title, length and path.
 */
#include "kelv-audio/songs.hpp"

#include <gtest/gtest.h>

#include "kelv-audio/wav.hpp"
#include "support/temp_dir.hpp"

using namespace kelv_audio::audio;

TEST(Songs, RipNames) {
  struct Case {
    const char* file;
    bool rip;
    uint32_t track;
    const char* title;
  };
  // The leading digits are the track; spaces, dots, dashes and underscores around the title are
  // trimmed, inner spaces kept. An upper-case extension matches too, and the invalid byte 0xFF
  // becomes U+FFFD, which is EF BF BD in UTF-8.
  const Case cases[] = {
      {"04 - Speed.mp3", true, 4, "Speed"},
      {"03_Menu_.OGG", true, 3, "Menu"},
      {"12.flac", true, 12, ""},
      {"007 -. Long  Way .wav", true, 7, "Long  Way"},
      {"Speed.mp3", false, 0, ""},
      {"04 Speed.txt", false, 0, ""},
      {"99999999999 x.mp3", false, 0, ""},  // number overflows
      {"05 \xff.ogg", true, 5, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const auto r = rip_name(c.file);
    ASSERT_EQ(r.has_value(), c.rip) << c.file;
    if (!r) continue;
    EXPECT_EQ(r->track, c.track) << c.file;
    EXPECT_EQ(r->title, c.title) << c.file;
  }
}

TEST(Songs, CatalogueOfTheMusicFolder) {
  kelv_test::TempDir dir;
  // 16000 mono samples at 8000 Hz last 2 s, the length expected for track 4.
  const std::vector<int16_t> two_seconds(2 * 8000);
  dir.write_bytes("music/04 - Speed.wav", kelv_audio::wav::write_header(8000, 1, two_seconds));
  dir.write("music/03 Menu.ogg", "not a song");  // a rip whose length is unknown
  dir.write("music/Readme.txt", "");
  dir.write("music/06.wav/inner.wav", "");  // folders are not rips
  EXPECT_EQ(song_tracks(dir.path()), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(song_list(dir.path()), (std::map<uint32_t, std::string>{{3, "Menu"}, {4, "Speed"}}));
  EXPECT_EQ(song_lengths(dir.path()), (std::map<uint32_t, uint32_t>{{4, 2}}));
  EXPECT_EQ(find_music(dir.path()).at(4).filename(), "04 - Speed.wav");

  // Without a music subfolder the result is empty, not an error.
  kelv_test::TempDir none;
  EXPECT_TRUE(find_music(none.path()).empty());
  EXPECT_TRUE(song_tracks(none.path()).empty());
}

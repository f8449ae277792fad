// Pictures written as PNG read back as the very dots the rasteriser drew.
#include "frontends/raster/png.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Every code, a spread of attributes, a few blinking, the cursor lit.
pc::Frame known_frame() {
  pc::Frame f;
  for (int cell = 0; cell < 2000; ++cell) {
    // The code repeats after 256 cells, and so would cell * 37 in a byte; adding cell / 256 gives
    // cell 256 attribute 1 where cell 0 has 0.
    f.cells[cell] = {static_cast<uint8_t>(cell), static_cast<uint8_t>(cell * 37 + cell / 256)};
  }
  for (int c = 0; c < 16; ++c) {
    // Every component stays within the DAC's 0 to 63, and red alone (3, 7, up to 63) tells the 16
    // colours apart.
    f.colors[c] = pc::Rgb{static_cast<uint8_t>(c * 4 + 3), static_cast<uint8_t>(c % 5 * 12),
                          static_cast<uint8_t>(63 - c)};
  }
  f.cursor_column = 40;
  f.cursor_row = 12;
  return f;
}

std::string temp_path(const char* name) {
  return testing::TempDir() + name;
}

TEST(Png, ReadsBackAsTheRasterisedDots) {
  const raster::Picture drawn = raster::rasterise(known_frame());
  for (const auto& [factor, aspect] : {std::pair{1, false}, std::pair{2, true}}) {
    const raster::Picture picture = raster::scale(drawn, factor, aspect);
    // Both passes use this path, so the second picture replaces the first.
    const std::string path = temp_path("vantrel_png_test.png");
    std::string error;
    ASSERT_TRUE(raster::write_png(path, picture, error)) << error;
    raster::Picture back;
    ASSERT_TRUE(raster::read_png(path, back, error)) << error;
    // Equal dots alone would not tell 720x400 from 400x720.
    EXPECT_EQ(back.width, picture.width);
    EXPECT_EQ(back.height, picture.height);
    EXPECT_TRUE(back.pixels == picture.pixels) << factor << (aspect ? "x 4:3" : "x");
  }
}

TEST(Png, SaysWhyItCannotReadOrWrite) {
  const std::string path = temp_path("vantrel_not_a.png");
  // The unnamed stream closes at the end of this statement, so the text is on disk before read_png
  // opens it.
  std::ofstream(path) << "not a picture";
  raster::Picture p;
  std::string error;
  EXPECT_FALSE(raster::read_png(path, p, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // Emptied so that the text checked below comes from write_png alone.
  error.clear();
  EXPECT_FALSE(raster::write_png("/nonexistent-dir/x.png", raster::rasterise(pc::Frame{}), error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

}  // namespace

// A build without the PNG and GIF codecs (Windows) still knows the formats by content and by
// name, and refuses them with a reason, leaving the picture and the target file as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "formats/Picture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

// Builds the same 2 x 2 BMP bytes on every call, so a picture loaded from them can be compared
// with a fresh build after a refused load.
test::Bytes TwoByTwo() {
  test::BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.colors = test::GreyishQuads(4);
  spec.clrUsed = 4;
  // Row r gets r + b in its first two bytes and 0 in the other two, so the two rows differ and a
  // swap would show.
  spec.pixels = test::MakeRows(2, 4, [](int r, int b) { return b < 2 ? r + b : 0; });
  return test::BuildBmp(spec);
}

TEST(FormatsUnsupported, ReadingRefusesPngAndGifByContent) {
  const struct {
    std::vector<std::uint8_t> head;
    std::string message;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
       "Cannot read PNG file \"card.png\": PNG pictures are not supported in this build"},
      {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
       "Cannot read GIF file \"card.png\": GIF pictures are not supported in this build"},
  };
  for (const auto& c : cases) {
    TVxDIB dib;
    test::LoadBytes(dib, TwoByTwo());
    // The stream holds only a signature and a few bytes, and both cases pass "card.png", so
    // reporting GIF in the second case shows the format comes from the content, not the name.
    TMemoryStream stream(c.head);
    try {
      LoadPicture(dib, stream, "card.png");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Saving the picture must give the built bytes again, so a refused load leaves it as it was.
    EXPECT_EQ(test::SaveBytes(dib), TwoByTwo());  // unchanged
  }
}

TEST(FormatsUnsupported, SavingAsPngLeavesTheTargetAlone) {
  const std::string file = ::testing::TempDir() + "korvel-unsupported.png";
  { std::ofstream(file, std::ios::binary) << "before"; }
  TVxDIB dib;
  test::LoadBytes(dib, TwoByTwo());
  try {
    SavePicture(dib, file);
    ADD_FAILURE() << "saved";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write PNG file \"" + file + "\": PNG pictures are not supported in this build");
  }
  const test::Bytes after = test::ReadFile(file);
  EXPECT_EQ(std::string(after.begin(), after.end()), "before");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace korvel

// The shipped pictures in data/: they are exactly what the generator makes, and they keep the
// promises the stamping relies on.
#include <gtest/gtest.h>

#include "compose/CardComposer.h"
#include "tests/BmpBuilder.h"
#include "tools/DataImages.h"

namespace korvel {
namespace {

std::string DataPath(const std::string& relative) {
  return std::string(KORVEL_SOURCE_DIR) + "/data/" + relative;
}

TColor ColorAt(const TVxDIB& dib, int x, int y) {
  const std::int32_t v = dib.GetPixels(x, y);
  return dib.GetBitCount() == 24 ? static_cast<TColor>(v) : dib.GetColors(v);
}

TEST(DataImages, CommittedFilesEqualTheGeneratorsOutput) {
  for (const auto& image : data::DataImages()) {
    TVxDIB made;
    image.Make(made);
    EXPECT_EQ(test::SaveBytes(made), test::ReadFile(DataPath(image.RelativePath)))
        << image.RelativePath << " differs; run korvel-makedata data";
  }
}

TEST(DataImages, MasksUseOnlyTheStampColoursAndFitTheCard) {
  for (const char* name : {"tag00.bmp", "so00.bmp", "font00.bmp"}) {
    TVxDIB mask;
    mask.LoadFromFile(DataPath(name));
    const bool font = std::string(name) == "font00.bmp";
    EXPECT_EQ(mask.GetWidth(), font ? 110 : 74) << name;
    EXPECT_EQ(mask.GetHeight(), font ? 14 : 94) << name;
    for (int y = 0; y < mask.GetHeight(); ++y)
      for (int x = 0; x < mask.GetWidth(); ++x) {
        const TColor c = ColorAt(mask, x, y);
        ASSERT_TRUE(c == data::kMaskLow || c == data::kMaskHigh || c == data::kMaskNone)
            << name << " " << x << "," << y;
        // Every digit cell is painted whole, so a price reads on any card; the tag leaves the
        // digit area bright, with nothing dark for a digit to be confused with.
        if (font) {
          ASSERT_NE(c, data::kMaskNone) << x << "," << y;
        }
        if (std::string(name) == "tag00.bmp" && y >= 78 && y <= 91 && x >= 3 && x <= 61) {
          ASSERT_EQ(c, data::kMaskHigh) << x << "," << y;
        }
      }
  }
}

TEST(DataImages, SampleCardsAreAccepted) {
  const struct {
    const char* name;
    TVxPixelFormat format;
  } cases[] = {{"samples/card4.bmp", vxPf4Bit},
               {"samples/card8.bmp", vxPf8Bit},
               {"samples/card24.bmp", vxPf24Bit}};
  for (const auto& c : cases) {
    TCardComposer composer;
    const TAcceptResult r = composer.LoadImage(DataPath(c.name));
    ASSERT_TRUE(r.Accepted) << c.name;
    EXPECT_EQ(r.LoadedFormat, c.format) << c.name;
    EXPECT_NE(composer.UsedIndexHigh(), composer.UsedIndexLow()) << c.name;
  }
}

}  // namespace
}  // namespace korvel

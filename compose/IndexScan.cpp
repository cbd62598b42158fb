#include "compose/IndexScan.h"

#include "compose/CardSize.h"

namespace korvel {

namespace {

// Keeps the brightest and the darkest candidate seen so far. Both tests are strict, so the
// first candidate of a brightness wins, and black (0) never becomes high nor white (765) low.
class TExtremes {
public:
  void Offer(std::uint8_t Index, int Brightness) {
    if (Brightness > max_) {
      max_ = Brightness;
      result_.High = Index;
    }
    if (Brightness < min_) {
      min_ = Brightness;
      result_.Low = Index;
    }
  }
  const TScanResult& Result() const { return result_; }

private:
  int max_ = 0;
  int min_ = 765;
  TScanResult result_;
};

}  // namespace

TScanResult FindUsedColors(const TVxDIB& Card) {
  const int n = Card.ColorCount();
  const std::int32_t background = Card.GetPixels(0, 0);
  TExtremes extremes;
  for (int y = 0; y < kCardHeight; ++y) {
    for (int x = 0; x < kCardWidth; ++x) {
      const std::int32_t p = Card.GetPixels(x, y);
      if (p == background || p < 0 || p >= n) continue;
      extremes.Offer(static_cast<std::uint8_t>(p), Brightness(Card.GetColors(p)));
    }
  }
  return extremes.Result();
}

TScanResult FindPaletteColors(const TVxDIB& Card) {
  const int n = Card.ColorCount();
  const std::int32_t background = Card.GetPixels(0, 0);
  TExtremes extremes;
  for (int i = 0; i < n; ++i)
    if (i != background) extremes.Offer(static_cast<std::uint8_t>(i), Brightness(Card.GetColors(i)));
  return extremes.Result();
}

TIndexPair CompletePair(const TVxDIB& Card, const TScanResult& Found) {
  const int n = Card.ColorCount();
  if (n <= 1) return {0, 0};  // a one-colour table leaves no choice
  const std::int32_t background = Card.GetPixels(0, 0);
  const bool backgroundValid = background >= 0 && background < n;
  const auto brightness = [&](int i) { return Brightness(Card.GetColors(i)); };

  // The brightest or darkest entry other than Exclude; ties go to the lower index.
  const auto extreme = [&](bool brightest, int exclude) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
      if (i == exclude) continue;
      if (best < 0 || (brightest ? brightness(i) > brightness(best) : brightness(i) < brightness(best)))
        best = i;
    }
    return best;
  };
  // The entry that contrasts most with X: the brightest or the darkest of the others, whichever
  // lies farther from X in brightness (the darker one on a tie).
  const auto partner = [&](int x) {
    const int hi = extreme(true, x);
    const int lo = extreme(false, x);
    return brightness(hi) - brightness(x) > brightness(x) - brightness(lo) ? hi : lo;
  };
  // Two different indices as (high, low); on equal brightness First stays high.
  const auto ordered = [&](int first, int second) {
    const bool swap = brightness(second) > brightness(first);
    return TIndexPair{static_cast<std::uint8_t>(swap ? second : first),
                      static_cast<std::uint8_t>(swap ? first : second)};
  };

  if (!Found.High && !Found.Low) {
    // Nothing but the background: stamp with it and the entry that stands out most against it.
    const int x = backgroundValid ? background : extreme(true, -1);
    return ordered(x, partner(x));
  }
  if (!Found.High) {
    // Every candidate was black: the high side comes from the background, which is no darker.
    const int low = *Found.Low;
    const int high = backgroundValid && background != low ? background : extreme(true, low);
    return {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)};
  }
  if (!Found.Low) {
    // Every candidate was white: the low side comes from the background, which is no brighter.
    const int high = *Found.High;
    const int low = backgroundValid && background != high ? background : extreme(false, high);
    return {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low)};
  }
  if (*Found.High == *Found.Low) {
    // A single candidate colour would paint tag and digits alike.
    const int x = *Found.High;
    return ordered(x, backgroundValid && background != x ? background : partner(x));
  }
  return {*Found.High, *Found.Low};
}

}  // namespace korvel

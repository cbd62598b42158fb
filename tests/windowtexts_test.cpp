// The texts every view of the window shares: hints split into their short and long parts, and
// each command's row of the command table.
#include <gtest/gtest.h>

#include "window/WindowTexts.h"

namespace korvel {
namespace {

TEST(WindowTexts, HintSplitsAtTheFirstBar) {
  struct Case {
    const char* hint;
    const char* shortHint;
    const char* longHint;
  } const cases[] = {
      {"開く|既存のファイルを開く", "開く", "既存のファイルを開く"},
      {"ダイアログを開き、画像のパスを指定します", "ダイアログを開き、画像のパスを指定します",
       "ダイアログを開き、画像のパスを指定します"},
      {"", "", ""},
      {"a|b|c", "a", "b|c"},
      {"|long", "", "long"},
      {"short|", "short", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    EXPECT_EQ(ShortHint(c.hint), c.shortHint);
    EXPECT_EQ(LongHint(c.hint), c.longHint);
  }
}

TEST(WindowTexts, EachCommandHasItsOwnRow) {
  for (const TCommandText& row : kCommands) {
    SCOPED_TRACE(row.Name);
    const TCommandText& text = CommandText(row.Command);
    EXPECT_EQ(&text, &row);
    EXPECT_EQ(text.Command, row.Command);
  }
}

}  // namespace
}  // namespace korvel

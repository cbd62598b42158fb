/*
 * Builds the Japanese error texts the window shows. ErrorDisplayText ends a message with a full
 * stop suited to its last character. WindowErrorText joins what failed, the file and the detail
 * into lines. SystemErrorCause turns an errno value into a cause sentence.
 */
#include "window/ErrorText.h"

#include <cerrno>

namespace korvel {

namespace {

constexpr const char* kJapaneseFullStop = "。";

bool EndsWith(const std::string& Text, const std::string& End) {
  // The size test comes first so that the unsigned subtraction cannot wrap.
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

}  // namespace

std::string ErrorDisplayText(const std::string& Message) {
  if (Message.empty()) return Message;
  const auto last = static_cast<unsigned char>(Message.back());
  // Every byte of a character beyond ASCII is above 0x7F, so the last byte tells whether the
  // last character is one.
  if (last > 0x7F) return EndsWith(Message, kJapaneseFullStop) ? Message : Message + kJapaneseFullStop;
  // '5' (0x35) sorts after '.' (0x2E), so "error 5" becomes "error 5.", while "!" (0x21) is left
  // as it is.
  if (last > '.') return Message + '.';
  return Message;
}

std::string WindowErrorText(const std::string& What, const std::string& File,
                            const std::string& Detail) {
  std::string text = What;
  if (!File.empty()) text += "\n" + File;
  if (!Detail.empty()) text += "\n詳細: " + ErrorDisplayText(Detail);
  return text;
}

std::string SystemErrorCause(int Error) {
  switch (Error) {
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT is guarded because not every platform defines it; it shares the disk-full text.
    case EDQUOT:
#endif
      return "ディスクに空きがありません。";
    case EACCES:
    case EPERM:
      return "このファイルを扱う権限がありません。";
    case EROFS:
      return "書き込めない場所です。";
    case EFBIG:
      return "ファイルが大きすぎます。";
    case ENOENT:
      return "ファイルまたはフォルダが見つかりません。";
    default:
      // Explained appends this to What, so an empty cause leaves What unchanged.
      return "";
  }
}

}  // namespace korvel

// Code page 932 through iconv. glibc's "CP932" is the Windows code page (0x5C is a backslash,
// the NEC and IBM extensions are there); its "SHIFT_JIS" is not.
#include <errno.h>
#include <iconv.h>

#include "platform/TextEncoding.h"

namespace korvel {

std::optional<std::string> Utf8FromCodePage932(std::string_view Bytes) {
  const iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  struct Close {
    iconv_t c;
    ~Close() { ::iconv_close(c); }
  } close{converter};

  // Each byte becomes at most three UTF-8 bytes: a half-width katakana is one byte in code page
  // 932 and three in UTF-8 (U+FF61..U+FF9F); a two-byte character is at most three.
  std::string utf8(Bytes.size() * 3, '\0');
  char* in = const_cast<char*>(Bytes.data());
  std::size_t inLeft = Bytes.size();
  char* out = utf8.data();
  std::size_t outLeft = utf8.size();
  // A lead byte at the very end is an incomplete character: iconv reports EINVAL for it.
  if (::iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
    return std::nullopt;
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

}  // namespace korvel

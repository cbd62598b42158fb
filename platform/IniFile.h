// TIniFile: settings in a profile (INI) file, read and written the way Windows profile files
// behave. Every call reads the file afresh and every write rewrites it at once, whole or not at
// all, so a program that ends abnormally loses nothing it already wrote, and a write that fails
// (a full disk) leaves the file as it was.
//
// Sections and keys match without regard to ASCII case; names and values are trimmed of blanks
// and tabs, and a value wrapped in one pair of double quotes is read without them (so it can keep
// blanks at its ends). A missing or unreadable file reads as empty. A write replaces the value of
// the first matching key in place, adds a missing key at the end of its section or a missing
// section at the end of the file, and keeps every other line (comments, other keys, order, line
// endings). A file that is there but cannot be read (no permission, a folder of that name, an
// error of the disk) is never written: its other lines would be lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace korvel {

// A write that could not be completed. The message reads "Unable to write to FILE".
KORVEL_EXCEPTION(EIniFileException, Exception);

// One key's new value, for writing many keys at once.
struct TIniValue {
  std::string Section;
  std::string Ident;
  std::string Value;
};

class TIniFile {
public:
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }

  // Strings are read up to kMaxValueLength characters; longer values are cut there.
  static constexpr std::size_t kMaxValueLength = 2047;

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  // Decimal, or hexadecimal after "0x" / "0X" (up to 32 bits, read as two's complement);
  // anything else, or a decimal value outside the 32-bit range, gives Default.
  std::int32_t ReadInteger(const std::string& Section, const std::string& Ident,
                           std::int32_t Default) const;

  // Raise EIniFileException when the file cannot be written. A value holding a line break is
  // refused the same way, since it would turn into lines of its own.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
  // Writes every value in one replacement of the file, in order, as WriteString would one by
  // one: all of them are in the file afterwards, or none.
  void WriteValues(const std::vector<TIniValue>& Values);
  // The same for a file that starts as a copy of the file StartFrom when it is missing (the
  // settings read from a file that could not be written, now written elsewhere), so that the
  // lines kept are StartFrom's. A StartFrom that is missing too reads as empty; one that cannot
  // be read fails the write, as this file would.
  void WriteValues(const std::vector<TIniValue>& Values, const std::string& StartFrom);

  // 0 when the file can be read or is missing (it reads as empty); else the errno of why the file
  // that is there cannot be read.
  int ReadError() const;

private:
  std::string FFileName;
};

}  // namespace korvel

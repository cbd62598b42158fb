#include "platform/Console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "platform/SystemPaths.h"

namespace korvel {

namespace {

// A stream buffer that shows UTF-8 text on a console. A character split between two writes
// waits in the buffer until its last byte comes.
class ConsoleBuffer : public std::streambuf {
public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      pending_ += static_cast<char>(c);
      if (c == '\n') Flush();
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    Flush();
    return n;
  }
  int sync() override {
    Flush();
    return 0;
  }

private:
  // Writes every complete UTF-8 sequence pending.
  void Flush() {
    std::size_t end = pending_.size();
    // Step back over a sequence whose last bytes have not come yet (at most 3 bytes).
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > back) end = pending_.size() - back;
      break;
    }
    if (end == 0) return;
    const std::wstring wide = WideFromUtf8(pending_.substr(0, end));
    DWORD written = 0;
    ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    pending_.erase(0, end);
  }

  HANDLE console_;
  std::string pending_;
};

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

void Prepare(std::FILE* file, DWORD which, std::ostream* stream) {
  std::fflush(file);
  const HANDLE handle = ::GetStdHandle(which);
  if (stream && IsConsole(handle)) {
    static ConsoleBuffer* buffers[2] = {};
    ConsoleBuffer*& buffer = buffers[which == STD_OUTPUT_HANDLE ? 0 : 1];
    if (!buffer) buffer = new ConsoleBuffer(handle);  // lives as long as the stream
    stream->rdbuf(buffer);
    return;
  }
  _setmode(_fileno(file), _O_BINARY);
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  Prepare(stdin, STD_INPUT_HANDLE, nullptr);
  Prepare(stdout, STD_OUTPUT_HANDLE, &std::cout);
  Prepare(stderr, STD_ERROR_HANDLE, &std::cerr);
}

}  // namespace korvel

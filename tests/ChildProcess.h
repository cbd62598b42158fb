// Running part of a test in a child process: under a file-size limit, or without the rights of
// the user running the tests, so that a test can meet a full disk or a file it may not read.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace korvel::test {

// Runs Body in a child process and returns the text it reported, or "child died, status N".
inline std::string ReportFromChild(const std::function<std::string()>& Body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string text = Body();
    const bool sent =
        ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(report[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child died, status " + std::to_string(status);
  return text;
}

// In a child: gives up the rights of root (which reads every file whatever its mode) for those
// of "nobody"; other users keep theirs. Returns false when that fails.
inline bool DropRootRights() {
  if (::geteuid() != 0) return true;
  return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

}  // namespace korvel::test

// An environment variable set, or unset, for the life of an object: where a test sends the
// user's configuration folder.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace korvel::test {

// The variable that names the user's configuration folder (UserConfigFolder).
#ifdef _WIN32
inline constexpr const char* kUserConfigVariable = "APPDATA";
#else
inline constexpr const char* kUserConfigVariable = "XDG_CONFIG_HOME";
#endif

class ScopedEnv {
public:
  // Sets Name to Value, or unsets it for std::nullopt (on Windows, "" also unsets).
  ScopedEnv(const char* Name, std::optional<std::string> Value) : name_(Name) {
    if (const char* old = std::getenv(Name)) old_ = old;
    Set(Value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name_, value ? value->c_str() : "");
#else
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
#endif
  }

  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace korvel::test

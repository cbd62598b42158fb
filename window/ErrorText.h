// How the window reports an error that ends a command: a message box with the error icon,
// captioned with the application title, showing the error's own text.
#pragma once

#include <string>

// kOutOfMemoryText, the text shown when a command runs out of memory.
#include "platform/Errors.h"

namespace korvel {

// The program's title: the task bar name and the caption of error message boxes.
inline constexpr const char* kApplicationTitle = "Korvel";

// The text shown for an error message (UTF-8): a full stop is added when the last character
// sorts after "." in code-point order: "...No Data" and a Japanese text get one, "...行)" and
// "...." do not.
std::string ErrorDisplayText(const std::string& Message);

}  // namespace korvel

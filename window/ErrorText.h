// How the window reports an error that ends a command: a message box with the error icon,
// captioned with the application title. The library's own errors are in English and often name
// no file; the window says in Japanese what could not be done and with which file, and gives the
// library's text as a detail line.
#pragma once

#include <string>

// kOutOfMemoryText, the text shown when a command runs out of memory.
#include "platform/Errors.h"

namespace korvel {

// The program's title: the task bar name and the caption of error message boxes.
inline constexpr const char* kApplicationTitle = "Korvel";

// The text shown for an error message (UTF-8): a text that ends in Japanese gets a Japanese full
// stop ("。") unless it has one; otherwise a full stop is added when the last character sorts
// after "." in code-point order: "...No Data" gets one, "...行)" and "...." do not.
std::string ErrorDisplayText(const std::string& Message);

// An error as the window tells it (WindowErrorText); the window shows its text as it stands.
KORVEL_EXCEPTION(EWindowError, Exception);

// "WHAT\nFILE\n詳細: DETAIL": what could not be done, the file it concerns and the technical text
// (ErrorDisplayText of it). An empty File or Detail leaves its line out.
std::string WindowErrorText(const std::string& What, const std::string& File,
                            const std::string& Detail);

// The cause of a failed system call in the window's words ("ディスクに空きがありません。"), or
// empty when there are none for it (the detail line then says it).
std::string SystemErrorCause(int Error);

}  // namespace korvel

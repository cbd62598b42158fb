// Comparing names without regard to case, as Windows compares file extensions and profile-file
// keys: only the ASCII letters A-Z and a-z match their other case; every other byte (UTF-8 text
// included) must be the same. Unlike std::tolower, the answer does not depend on the locale.
#pragma once

#include <string_view>

namespace korvel {

bool SameIgnoringCase(std::string_view A, std::string_view B);
// Whether Text ends with Suffix, compared as SameIgnoringCase compares.
bool EndsWithIgnoringCase(std::string_view Text, std::string_view Suffix);

}  // namespace korvel

// File names are UTF-8 std::strings everywhere in the program. Windows spells them in UTF-16:
// these convert where a name meets the system (and are plain copies elsewhere). A narrow string
// handed to std::filesystem or to a C runtime call on Windows would be read in the ANSI code
// page, which cannot spell most names (C:\カード\値札.bmp on a Western system): such a name
// names no file, and a question about it gets a wrong answer without an error. So no
// std::filesystem::path is made from a std::string anywhere but here (a test checks the
// sources); ask the questions below, or convert with PathFromUtf8.
#pragma once

#include <filesystem>
#include <string>

namespace korvel {

std::filesystem::path PathFromUtf8(const std::string& Utf8);
std::string Utf8FromPath(const std::filesystem::path& Path);

// Whether anything (a file, a folder, a link to either) is there by that name; false when the
// system cannot tell.
bool PathExists(const std::string& Utf8);
// Whether the name is absolute on this system ("/x", "C:\x", "\\server\share\x").
bool IsAbsolutePath(const std::string& Utf8);

// Names taken apart, as text: nothing here asks the file system. Names are separated by '/', and
// on Windows by '\' too, where a drive ("C:") also ends a folder part.
bool IsPathSeparator(char C);
// The folder part of Path, up to and including its last separator ("/a/b/" of "/a/b/c.bmp",
// "C:" of "C:c.bmp" on Windows); "" for a bare name.
std::string FolderOf(const std::string& Path);
// The name after the folder part.
std::string FileNameOf(const std::string& Path);
// Folder followed by a separator, unless it ends with one already or is "".
std::string WithSeparator(const std::string& Folder);

#ifdef _WIN32
// Invalid UTF-8 (or UTF-16) becomes U+FFFD, as the system's own conversion does.
std::wstring WideFromUtf8(const std::string& Utf8);
std::string Utf8FromWide(const std::wstring& Wide);
// The file that Name finally names, its symbolic links followed, as the system spells it
// ("\\?\C:\..."); "" when that file is missing (a dangling link) or cannot be opened.
std::wstring FinalPathOf(const std::wstring& Name);
#endif

}  // namespace korvel

// The common file dialogs as the native windows run them.
#pragma once

#include "app/win32/NativeControls.h"

#include <commdlg.h>

#include <algorithm>
#include <optional>
#include <string>

namespace korvel::win32 {

// Filter "DESCRIPTION (*.a *.b)" as the common dialogs take it: "DESCRIPTION (*.a *.b)", NUL,
// "*.a;*.b", NUL, NUL.
inline std::wstring DialogFilter(const std::string& Filter) {
  const std::size_t open = Filter.rfind('(');
  const std::size_t close = Filter.rfind(')');
  std::string patterns = open != std::string::npos && close != std::string::npos && close > open
                             ? Filter.substr(open + 1, close - open - 1)
                             : "*.*";
  std::replace(patterns.begin(), patterns.end(), ' ', ';');
  std::wstring filter = Wide(Filter);
  filter.push_back(L'\0');
  filter += Wide(patterns);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

// A path split for the common dialogs: its folder and its name, with Windows separators.
struct TDialogStart {
  std::wstring Folder;
  std::wstring Name;
};
inline TDialogStart DialogStart(const std::string& Initial) {
  std::wstring path = Wide(Initial);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Runs a common file dialog; the chosen file as UTF-8, or nothing when cancelled.
template <typename Dialog>
std::optional<std::string> RunFileDialog(Dialog Show, HWND Owner, const std::string& Filter,
                                         const std::string& Initial, DWORD Flags,
                                         const wchar_t* DefaultExtension) {
  const std::wstring filter = DialogFilter(Filter);
  const TDialogStart start = DialogStart(Initial);
  for (bool named : {true, false}) {
    // A name the dialog refuses (a character a file name cannot have) would keep it from
    // coming up at all: it then comes up with no name in the same folder.
    std::wstring file(32768, L'\0');
    if (named) std::copy_n(start.Name.begin(), std::min(start.Name.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.Folder.empty() ? nullptr : start.Folder.c_str();
    dialog.lpstrDefExt = DefaultExtension;
    dialog.Flags = Flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                   OFN_PATHMUSTEXIST;
    if (Show(&dialog)) return Narrow(file.c_str());
    if (::CommDlgExtendedError() == 0) return std::nullopt;
  }
  return std::nullopt;
}


}  // namespace korvel::win32

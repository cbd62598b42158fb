// The common file dialogs as the native windows run them.
#pragma once

#include "app/win32/NativeControls.h"

#include <commdlg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// The record of a common file dialog whose chosen path or paths come back in File.
inline OPENFILENAMEW FileDialogRecord(HWND Owner, const std::wstring& Filter, std::wstring& File,
                                      DWORD Flags) {
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Owner;
  dialog.lpstrFilter = Filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = File.data();
  dialog.nMaxFile = static_cast<DWORD>(File.size());
  dialog.Flags = Flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                 OFN_PATHMUSTEXIST;
  return dialog;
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
    OPENFILENAMEW dialog = FileDialogRecord(Owner, filter, file, Flags);
    dialog.lpstrInitialDir = start.Folder.empty() ? nullptr : start.Folder.c_str();
    dialog.lpstrDefExt = DefaultExtension;
    if (Show(&dialog)) return Narrow(file.c_str());
    if (::CommDlgExtendedError() == 0) return std::nullopt;
  }
  return std::nullopt;
}

// Runs the open dialog taking several files; the chosen files as UTF-8, none when cancelled.
inline std::vector<std::string> ChooseOpenFilesDialog(HWND Owner, const std::string& Filter) {
  const std::wstring filter = DialogFilter(Filter);
  std::wstring files(65536, L'\0');
  OPENFILENAMEW dialog =
      FileDialogRecord(Owner, filter, files, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  if (!::GetOpenFileNameW(&dialog)) return {};
  // One file: its path. Several: the folder, then each name, each ended by a NUL, then a NUL.
  std::vector<std::wstring> parts;
  for (const wchar_t* p = files.c_str(); *p; p += parts.back().size() + 1) parts.emplace_back(p);
  std::vector<std::string> chosen;
  if (parts.size() == 1) {
    chosen.push_back(Narrow(parts[0]));
  } else if (parts.size() > 1) {
    std::wstring folder = parts[0];
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    for (std::size_t i = 1; i < parts.size(); ++i) chosen.push_back(Narrow(folder + parts[i]));
  }
  return chosen;
}

}  // namespace korvel::win32

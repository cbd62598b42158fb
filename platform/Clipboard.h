// The clipboard object and the Windows clipboard format numbers.
//
// TClipboard is an abstract exchange of data handles by format number. InProcessClipboard keeps
// the handles in this process (tests, korvel-cli); the window installs one over the system
// clipboard. Handles given to SetAsHandle belong to the clipboard from then on.
#pragma once

#include <cstdint>
#include <map>

#include "platform/Graphics.h"
#include "platform/Memory.h"

namespace korvel {

inline constexpr std::uint16_t CF_BITMAP = 2;
inline constexpr std::uint16_t CF_METAFILEPICT = 3;
inline constexpr std::uint16_t CF_DIB = 8;
inline constexpr std::uint16_t CF_PALETTE = 9;
inline constexpr std::uint16_t CF_ENHMETAFILE = 14;

class TClipboard : public TPersistent {
public:
  const char* ClassName() const override { return "TClipboard"; }

  // Open and Close nest; the clipboard is open while the count is above 0.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool HasFormat(std::uint16_t Format) = 0;
  // The handle for Format, or 0. The handle stays the clipboard's.
  virtual THandle GetAsHandle(std::uint16_t Format) = 0;
  virtual void SetAsHandle(std::uint16_t Format, THandle Value) = 0;
  virtual void Clear() = 0;
};

class InProcessClipboard : public TClipboard {
public:
  ~InProcessClipboard() override;

  void Open() override;
  void Close() override;
  bool HasFormat(std::uint16_t Format) override;
  THandle GetAsHandle(std::uint16_t Format) override;
  void SetAsHandle(std::uint16_t Format, THandle Value) override;
  void Clear() override;

  // For tests: how many times Open and Close were called, and whether it is open now.
  int OpenCalls() const { return FOpenCalls; }
  int CloseCalls() const { return FCloseCalls; }
  bool IsOpen() const { return FOpenCount > 0; }

private:
  std::map<std::uint16_t, THandle> FData;
  int FOpenCount = 0;
  int FOpenCalls = 0;
  int FCloseCalls = 0;
};

// The clipboard the program uses; an InProcessClipboard until one is installed.
TClipboard& Clipboard();
// Installs a clipboard (not owned); nullptr returns to the in-process one.
void SetClipboard(TClipboard* Value);

}  // namespace korvel

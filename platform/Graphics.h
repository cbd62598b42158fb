// The framework's graphic classes: TPersistent, TGraphic and TPicture, with the rectangle and
// progress types they exchange. TCanvas, the drawing surface, is declared in Canvas.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Memory.h"

namespace korvel {

class TCanvas;
class TStream;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

class TPersistent {
public:
  virtual ~TPersistent() = default;
  virtual const char* ClassName() const { return "TPersistent"; }

  // Copies Source into this object. The base hands the work to Source.AssignTo(this); a pair of
  // classes that cannot convert ends in EConvertError "Cannot assign a X to a Y".
  virtual void Assign(TPersistent* Source);
  virtual void AssignTo(TPersistent* Dest);

protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum class TProgressStage { psStarting, psRunning, psEnding };

class TGraphic;
using TNotifyEvent = std::function<void(TGraphic* Sender)>;
using TProgressEvent = std::function<void(TGraphic* Sender, TProgressStage Stage, int PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;

class TGraphic : public TPersistent {
public:
  const char* ClassName() const override { return "TGraphic"; }

  // The virtual constructor: a new, default object of the same class.
  virtual std::unique_ptr<TGraphic> NewInstance() const = 0;

  virtual void Draw(TCanvas& Canvas, const TRect& Rect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual void SetHeight(int Value) = 0;
  virtual void SetWidth(int Value) = 0;
  virtual THandle GetPalette() { return 0; }
  virtual void SetPalette(THandle) {}

  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromClipboardFormat(std::uint16_t Format, THandle Data, THandle Palette) = 0;
  virtual void SaveToClipboardFormat(std::uint16_t& Format, THandle& Data, THandle& Palette) = 0;

  // Open a file stream and call the stream operations; the file is closed also on errors.
  void LoadFromFile(const std::string& FileName);
  // Saves whole or not at all (WriteFileWhole): a failed save leaves the old file as it was.
  void SaveToFile(const std::string& FileName);

  bool GetModified() const { return FModified; }
  // Setting the flag to true announces the change.
  void SetModified(bool Value);
  bool GetPaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool Value) { FPaletteModified = Value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

protected:
  // Marks the graphic modified and calls OnChange.
  virtual void Changed();
  void Progress(TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R,
                const std::string& Msg);

private:
  bool FModified = false;
  bool FPaletteModified = false;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// Holds its own copy of a graphic and keeps the registry of graphic classes by file extension
// and clipboard format.
class TPicture : public TPersistent {
public:
  const char* ClassName() const override { return "TPicture"; }

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Copies Value through a new object of its class and Assign; nullptr clears the picture.
  void SetGraphic(TGraphic* Value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

  // Registry. Extensions match without regard to case and without the dot.
  static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                 const std::string& ClassName, TGraphicFactory Factory);
  static void RegisterClipboardFormat(std::uint16_t Format, const std::string& ClassName,
                                      TGraphicFactory Factory);
  static void UnregisterGraphicClass(const std::string& ClassName);
  static std::unique_ptr<TGraphic> CreateForExtension(const std::string& Extension);
  static std::unique_ptr<TGraphic> CreateForClipboardFormat(std::uint16_t Format);
  static std::string DescriptionOfExtension(const std::string& Extension);

private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace korvel

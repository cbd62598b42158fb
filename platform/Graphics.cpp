/*
 * Implements copying between persistent objects, loading and saving graphics with change
 * notification, and a registry that maps file extensions and clipboard formats to graphic
 * factories. Assign asks the source to copy itself through AssignTo; the base AssignTo refuses, so
 * a pair no class handles ends in EConvertError. TPicture holds its own copy of a graphic and
 * reports each change through OnChange. Registrations stay in the order they were made, and every
 * lookup takes the first match.
 */
#include "platform/Graphics.h"

#include <vector>

#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/WholeFile.h"

namespace korvel {

void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    // The base AssignTo calls this object's AssignError, naming both classes.
    Source->AssignTo(this);
    return;
  }
  // A null source is an error, named "nil" in the message.
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  throw EConvertError(std::string("Cannot assign a ") + (Source ? Source->ClassName() : "nil") +
                      " to a " + ClassName());
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, TFileMode::fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  WriteFileWhole(FileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGraphic::SetModified(bool Value) {
  // Clearing the flag raises no change; setting it also runs Changed and OnChange.
  FModified = Value;
  if (Value) Changed();
}

void TGraphic::Changed() {
  // Any change marks the graphic modified, even when Changed is called directly.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R,
                        const std::string& Msg) {
  if (OnProgress) OnProgress(this, Stage, PercentDone, RedrawNow, R, Msg);
}

// --- TPicture ---

namespace {

struct Registration {
  std::string extension;  // without its dot, empty for a clipboard registration
  std::string description;
  std::uint16_t clipboardFormat = 0;
  std::string className;
  TGraphicFactory factory;
};

std::vector<Registration>& Registry() {
  // A function-local static is built on first use, so registrations made during static
  // initialisation find it ready.
  static std::vector<Registration> registry;
  return registry;
}

std::string WithoutDot(const std::string& extension) {
  return !extension.empty() && extension.front() == '.' ? extension.substr(1) : extension;
}

// Extensions match without regard to case, as file names do on Windows.
const Registration* FindExtension(const std::string& extension) {
  const std::string key = WithoutDot(extension);
  for (const auto& r : Registry())
    if (!r.extension.empty() && SameIgnoringCase(r.extension, key)) return &r;
  return nullptr;
}

}  // namespace

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
  } else {
    // The picture owns a copy of the same class, so the caller keeps its graphic.
    std::unique_ptr<TGraphic> copy = Value->NewInstance();
    copy->Assign(Value);
    FGraphic = std::move(copy);
  }
  // OnChange receives the new graphic, or null after clearing.
  if (OnChange) OnChange(FGraphic.get());
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(picture->Graphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
  } else {
    // Any other source goes through the source's AssignTo.
    TPersistent::Assign(Source);
  }
}

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  const std::string& ClassName, TGraphicFactory Factory) {
  // A leading dot is dropped; a duplicate is kept, but the earlier one wins lookups.
  Registry().push_back({WithoutDot(Extension), Description, 0, ClassName, std::move(Factory)});
}

void TPicture::RegisterClipboardFormat(std::uint16_t Format, const std::string& ClassName,
                                       TGraphicFactory Factory) {
  Registry().push_back({"", "", Format, ClassName, std::move(Factory)});
}

void TPicture::UnregisterGraphicClass(const std::string& ClassName) {
  auto& registry = Registry();
  // Removes every registration of the class, file and clipboard ones alike.
  registry.erase(std::remove_if(registry.begin(), registry.end(),
                                [&](const Registration& r) { return r.className == ClassName; }),
                 registry.end());
}

std::unique_ptr<TGraphic> TPicture::CreateForExtension(const std::string& Extension) {
  const Registration* r = FindExtension(Extension);
  return r ? r->factory() : nullptr;
}

std::unique_ptr<TGraphic> TPicture::CreateForClipboardFormat(std::uint16_t Format) {
  // Only clipboard registrations count here.
  for (const auto& r : Registry())
    if (r.extension.empty() && r.clipboardFormat == Format) return r.factory();
  return nullptr;
}

std::string TPicture::DescriptionOfExtension(const std::string& Extension) {
  const Registration* r = FindExtension(Extension);
  return r ? r->description : std::string();
}

}  // namespace korvel

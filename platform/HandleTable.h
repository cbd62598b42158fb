// The platform's objects behind handles, in one table: logical palettes, file mappings and
// global memory blocks.
//
// A handle is a number handed out once and never again, and every call looks it up together
// with the kind of object it expects. A deleted, made-up or other-kind handle is therefore just
// unknown, and the call refuses it the way the platform refuses a bad handle (0, nullptr or
// false) instead of following a pointer into freed or foreign memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Memory.h"
#include "platform/Palette.h"

namespace korvel::handles {

// native is the system's own object where the platform layer uses one (Windows: the HPALETTE,
// the file-mapping HANDLE, the HGLOBAL), else nullptr.
struct PaletteObject {
  std::vector<TPaletteEntry> entries;  // the POSIX palette's entries; Windows asks the HPALETTE
  void* native = nullptr;
};

struct FileMappingObject {
  std::size_t size;
  void* memory;  // zero-filled, size bytes (at least one byte is allocated); or a file's bytes
  bool mapped;   // a view is mapped; the memory then stays until it is unmapped
  void* native = nullptr;  // Windows: memory is the mapped view, nullptr while none is
  // A private view of a file (POSIX): the system maps whole pages, and memory is lead bytes
  // into them (the byte at the offset asked for).
  bool file = false;
  std::size_t lead = 0;
};

struct GlobalBlockObject {
  std::size_t size;
  void* memory;  // zero-filled, size bytes (at least one byte is allocated)
  int locks;
  void* native = nullptr;  // Windows: memory is nullptr, the block is locked through native
};

using Object = std::variant<PaletteObject, FileMappingObject, GlobalBlockObject>;

// Enters object under a new handle; 0 when the table cannot grow (the caller still owns what
// the object points to).
THandle Insert(Object object) noexcept;
// The entry behind handle, or nullptr for a handle the table does not hold. The pointer stays
// valid until that handle is removed.
Object* FindObject(THandle handle) noexcept;
// Takes the entry behind handle out of the table, when it holds one of the given kind (variant
// index).
std::optional<Object> RemoveObject(THandle handle, std::size_t kind) noexcept;
// How many handles of the given kind (variant index) are live.
long CountObjects(std::size_t kind) noexcept;

// The kind of each object: its index in Object.
template <class T>
inline constexpr std::size_t kKind = std::variant_size_v<Object>;
template <>
inline constexpr std::size_t kKind<PaletteObject> = 0;
template <>
inline constexpr std::size_t kKind<FileMappingObject> = 1;
template <>
inline constexpr std::size_t kKind<GlobalBlockObject> = 2;
static_assert(std::is_same_v<std::variant_alternative_t<kKind<PaletteObject>, Object>, PaletteObject>);
static_assert(
    std::is_same_v<std::variant_alternative_t<kKind<FileMappingObject>, Object>, FileMappingObject>);
static_assert(
    std::is_same_v<std::variant_alternative_t<kKind<GlobalBlockObject>, Object>, GlobalBlockObject>);

// The object of kind T behind handle, or nullptr when the handle is unknown or of another kind.
template <class T>
T* Find(THandle handle) noexcept {
  Object* object = FindObject(handle);
  return object ? std::get_if<T>(object) : nullptr;
}

// Takes the object of kind T behind handle out of the table; nothing when the handle is unknown
// or of another kind, which then stays as it was.
template <class T>
std::optional<T> Remove(THandle handle) noexcept {
  std::optional<Object> object = RemoveObject(handle, kKind<T>);
  if (!object) return std::nullopt;
  return std::optional<T>(std::in_place, std::move(std::get<T>(*object)));
}

template <class T>
long Count() noexcept {
  return CountObjects(kKind<T>);
}

}  // namespace korvel::handles

/*
 * Keeps every handle's object in one map keyed by handle, with a live count per kind that Insert
 * raises and RemoveObject lowers; FindObject looks up without checking the kind, while
 * RemoveObject refuses another kind.
 */
#include "platform/HandleTable.h"

#include <array>
#include <new>
#include <unordered_map>

namespace korvel::handles {

namespace {

std::unordered_map<THandle, Object> gObjects;
// The last handle handed out. 64 bits never wrap in practice, so no number is handed out twice.
THandle gLastHandle = 0;
std::array<long, std::variant_size_v<Object>> gCounts{};

}  // namespace

THandle Insert(Object object) noexcept {
  // Read before the move below leaves object emptied.
  const std::size_t kind = object.index();
  try {
    const THandle handle = gLastHandle + 1;
    gObjects.emplace(handle, std::move(object));
    // Advanced only once emplace succeeded, so a failed insert uses up no number.
    gLastHandle = handle;
    ++gCounts[kind];
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

Object* FindObject(THandle handle) noexcept {
  const auto it = gObjects.find(handle);
  return it == gObjects.end() ? nullptr : &it->second;
}

std::optional<Object> RemoveObject(THandle handle, std::size_t kind) noexcept {
  const auto it = gObjects.find(handle);
  if (it == gObjects.end() || it->second.index() != kind) return std::nullopt;
  std::optional<Object> object(std::move(it->second));
  gObjects.erase(it);
  --gCounts[kind];
  return object;
}

// A kind past the variant, such as kKind of an unlisted type (3), counts 0.
long CountObjects(std::size_t kind) noexcept { return kind < gCounts.size() ? gCounts[kind] : 0; }

}  // namespace korvel::handles

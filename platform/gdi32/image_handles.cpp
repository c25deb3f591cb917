// The table of pixel image handles: adding, finding and destroying them.
#include "platform/gdi32/image_handles.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Entry {
    ImageKind kind;
    std::unique_ptr<PixelImage> image;
};

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<const void*, Entry>& Table() {
    static std::map<const void*, Entry> table;
    return table;
}

} // namespace

void* AddImageHandle(ImageKind kind, PixelImage image) {
    auto owned = std::make_unique<PixelImage>(std::move(image));
    void* handle = owned.get();
    const std::lock_guard<std::mutex> guard(TableLock());
    Table().emplace(handle, Entry{kind, std::move(owned)});
    return handle;
}

const PixelImage* FindImageHandle(ImageKind kind, const void* handle) {
    const std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(handle);
    return found == Table().end() || found->second.kind != kind ? nullptr : found->second.image.get();
}

bool RemoveImageHandle(ImageKind kind, const void* handle) {
    std::unique_ptr<PixelImage> removed;
    const std::lock_guard<std::mutex> guard(TableLock());
    const auto found = Table().find(handle);
    if (found == Table().end() || found->second.kind != kind) {
        return false;
    }
    removed = std::move(found->second.image);
    Table().erase(found);
    return true;
}

size_t LiveImageCount(ImageKind kind) {
    const std::lock_guard<std::mutex> guard(TableLock());
    size_t count = 0;
    for (const auto& [handle, entry] : Table()) {
        count += entry.kind == kind ? 1 : 0;
    }
    return count;
}

} // namespace platform

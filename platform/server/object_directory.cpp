// ObjectDirectory: the key of an object's name, and finding and entering named objects.
#include "platform/server/object_directory.h"

#include "platform/winapi/errors.h"

namespace platform::server {
namespace {

constexpr std::u16string_view kGlobal = u"Global\\";
constexpr std::u16string_view kLocal = u"Local\\";

} // namespace

// Takes the object's own entry out of the map, which holds plain pointers. The directory must
// therefore outlive the objects entered in it. An object that was never entered has nothing to
// remove.
NamedObject::~NamedObject() {
    if (m_directory != nullptr) {
        m_directory->Forget(m_key);
    }
}

DWORD ObjectDirectory::KeyOf(std::u16string_view name, std::u16string* key) {
    // The length is taken with the namespace prefix still on.
    if (name.size() > MAX_PATH) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    std::u16string_view space = kLocal;
    if (name.substr(0, kGlobal.size()) == kGlobal) {
        space = kGlobal;
        name.remove_prefix(kGlobal.size());
    } else if (name.substr(0, kLocal.size()) == kLocal) {
        name.remove_prefix(kLocal.size());
    }
    // Tested after the prefix is off, so "Global\" alone is an empty name too.
    if (name.empty()) {
        return ERROR_INVALID_NAME;
    }
    if (name.find(u'\\') != std::u16string_view::npos) {
        return ERROR_PATH_NOT_FOUND;
    }
    *key = std::u16string(space) + std::u16string(name);
    return ERROR_SUCCESS;
}

std::shared_ptr<NamedObject> ObjectDirectory::Find(const std::u16string& key) const {
    const auto found = m_objects.find(key);
    // Joins the ownership the holdings already share, so the object must be managed by a
    // shared_ptr.
    return found != m_objects.end() ? found->second->shared_from_this() : nullptr;
}

void ObjectDirectory::Enter(const std::u16string& key, NamedObject& object) {
    object.m_directory = this;
    object.m_key = key;
    // Would replace an entry already there; callers look the key up first.
    m_objects[key] = &object;
}

} // namespace platform::server

// The namespace of the server's named objects. "Global\name" is entered as it stands;
// "Local\name" and a bare name are the session's, and every client is in the one session, so
// both become "Local\name". The rest of a name may hold any character but a backslash.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/server/named_object.h"
#include "platform/winapi/types.h"

namespace platform::server {

class ObjectDirectory {
public:
    ObjectDirectory() = default;
    ObjectDirectory(const ObjectDirectory&) = delete;
    ObjectDirectory& operator=(const ObjectDirectory&) = delete;

    // The key of a name, or the Win32 error of a name that cannot be one: ERROR_INVALID_NAME
    // for an empty one, ERROR_PATH_NOT_FOUND for a backslash after the namespace,
    // ERROR_FILENAME_EXCED_RANGE beyond MAX_PATH characters.
    static DWORD KeyOf(std::u16string_view name, std::u16string* key);

    // The object entered under the key, or null.
    std::shared_ptr<NamedObject> Find(const std::u16string& key) const;

    // Enters the object, which has no name yet, under a free key. The entry goes when the object
    // is destroyed.
    void Enter(const std::u16string& key, NamedObject& object);

private:
    friend class NamedObject;
    void Forget(const std::u16string& key) { m_objects.erase(key); }

    std::map<std::u16string, NamedObject*> m_objects;
};

} // namespace platform::server

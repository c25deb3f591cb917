// ExportedObjects: exporting an object to a channel, its interfaces found, and the releases of a channel's
// references.
#include "platform/ole32/remote/exported_objects.h"

#include <vector>

namespace platform {

// Numbers the objects handed to channels and keeps them alive while a channel holds references.
// Export counts references up per channel, Interface turns a number back into a pointer for a
// channel that holds one, and Release and ReleaseChannel count down until Drop lets the object go.
// Nothing here locks, and calls into the objects may re-enter the table.
std::uint64_t ExportedObjects::Export(void* pointer, REFIID riid, ChannelId channel) {
    IUnknown* identity = nullptr;
    if (FAILED(static_cast<IUnknown*>(pointer)->QueryInterface(IID_IUnknown,
                                                               reinterpret_cast<void**>(&identity))) ||
        identity == nullptr) {
        return 0;
    }
    std::uint64_t object = 0;
    // COM gives one IUnknown pointer per object, so exports through different interfaces meet in
    // one entry and share its number.
    if (const auto known = m_byIdentity.find(identity); known != m_byIdentity.end()) {
        object = known->second;
        identity->Release(); // the entry holds one already
    } else {
        object = m_next++;
        m_objects[object].identity = identity;
        m_byIdentity[identity] = object;
    }
    Entry& entry = m_objects[object];
    // The table owns one reference per distinct IID, however often it is exported; repeats raise
    // only the channel's count.
    if (entry.interfaces.find(riid) == entry.interfaces.end()) {
        static_cast<IUnknown*>(pointer)->AddRef();
        entry.interfaces[riid] = pointer;
    }
    ++entry.references[channel];
    return object;
}

void* ExportedObjects::Interface(std::uint64_t object, REFIID riid, ChannelId channel, HRESULT* result) {
    const auto found = m_objects.find(object);
    // A number known to the table but not held by this channel gets the same answer as an unknown
    // one.
    if (found == m_objects.end() || found->second.references.count(channel) == 0) {
        *result = RPC_E_DISCONNECTED;
        return nullptr;
    }
    Entry& entry = found->second;
    if (const auto known = entry.interfaces.find(riid); known != entry.interfaces.end()) {
        *result = S_OK;
        return known->second;
    }
    void* pointer = nullptr;
    *result = entry.identity->QueryInterface(riid, &pointer);
    if (FAILED(*result) || pointer == nullptr) {
        if (SUCCEEDED(*result)) {
            *result = E_NOINTERFACE;
        }
        return nullptr;
    }
    // An object's QueryInterface is its own code, which may have reached this table: look the
    // entry up again.
    const auto again = m_objects.find(object);
    if (again == m_objects.end()) {
        static_cast<IUnknown*>(pointer)->Release();
        *result = RPC_E_DISCONNECTED;
        return nullptr;
    }
    // The entry keeps the reference that QueryInterface gave. The caller only borrows the pointer
    // and must AddRef it to outlast a release, as ServeCall does.
    again->second.interfaces[riid] = pointer;
    return pointer;
}

void ExportedObjects::Release(std::uint64_t object, ChannelId channel, std::uint64_t count) {
    const auto found = m_objects.find(object);
    if (found == m_objects.end()) {
        return;
    }
    auto& references = found->second.references;
    const auto held = references.find(channel);
    if (held == references.end()) {
        return;
    }
    // Comparing first keeps the unsigned count from wrapping: releasing 5 of 2 held erases the
    // channel's entry, while 1 of 2 leaves 1.
    if (count >= held->second) {
        references.erase(held);
    } else {
        held->second -= count;
    }
    if (references.empty()) {
        Drop(object);
    }
}

void ExportedObjects::ReleaseChannel(ChannelId channel) {
    // Drop erases from m_objects and runs foreign code, either of which could invalidate the
    // loop's iterator, so the numbers are collected first.
    std::vector<std::uint64_t> emptied;
    for (auto& [object, entry] : m_objects) {
        if (entry.references.erase(channel) != 0 && entry.references.empty()) {
            emptied.push_back(object);
        }
    }
    for (std::uint64_t object : emptied) {
        Drop(object);
    }
}

void ExportedObjects::Drop(std::uint64_t object) {
    const auto found = m_objects.find(object);
    if (found == m_objects.end()) {
        return;
    }
    // Out of the table first: the releases below run the object's destructor, which may call
    // anything, this table included.
    Entry entry = std::move(found->second);
    m_objects.erase(found);
    // This must precede the releases: once the object is freed, a new one may get the same address
    // and would be found under the old number.
    m_byIdentity.erase(entry.identity);
    for (auto& [iid, pointer] : entry.interfaces) {
        static_cast<IUnknown*>(pointer)->Release();
    }
    entry.identity->Release();
}

} // namespace platform

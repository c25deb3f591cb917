// ApplyScanOptions: the image-source and stream items selected by their Type, the resolution and the JPEG
// transfer made current in their lists, each only where keepUnsaid lets the command line change it.
#include "tools/krnscan/ScanSettings.h"

#include <functional>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace krnscan {
namespace {

// Calls mark for every node the path selects, the store's current node on it; the count of nodes.
int ForEachNode(MSXML6StoreSTL& store, const char16_t* path, const std::function<void()>& mark) {
    int count = 0;
    if (!store.GoRoot() || !store.SelectNode(path)) {
        return 0;
    }
    do {
        mark();
        ++count;
    } while (store.GoNextMatch());
    return count;
}

void SetMark(MSXML6StoreSTL& store, const char16_t* attribute, bool on) {
    if (on) {
        store.SetAttribute(attribute, settings_paths::kTrue);
    } else {
        store.RemoveAttribute(attribute);
    }
}

// Selects the list items of the kind whose Type passes the test; the count of items selected.
int SelectItems(MSXML6StoreSTL& store, const char16_t* path,
                const std::function<bool(const std::u16string&)>& wanted) {
    int selected = 0;
    ForEachNode(store, path, [&] {
        std::u16string type;
        const bool on = store.GetAttribute(settings_paths::kTypeAttribute, type) && wanted(type);
        SetMark(store, settings_paths::kIsSetAttribute, on);
        selected += on ? 1 : 0;
    });
    return selected;
}

// Makes the value with the text current in every Enum the path names; the count made current.
int MakeCurrent(MSXML6StoreSTL& store, const char16_t* path, const std::u16string& text,
                std::u16string* offered) {
    int chosen = 0;
    ForEachNode(store, path, [&] {
        std::u16string value;
        const bool on = store.GetText(value) && value == text;
        SetMark(store, settings_paths::kIsCurrentAttribute, on);
        chosen += on ? 1 : 0;
        if (offered != nullptr && offered->find(u" " + value + u",") == std::u16string::npos) {
            *offered += u" " + value + u",";
        }
    });
    return chosen;
}

const char16_t* StreamType(ColourMode mode) {
    switch (mode) {
    case ColourMode::Mono:
        return settings_paths::kMonoStream;
    case ColourMode::Gray:
        return settings_paths::kGrayStream;
    case ColourMode::Color:
        break;
    }
    return settings_paths::kColorStream;
}

} // namespace

std::optional<std::u16string> ApplyScanOptions(const std::u16string& supported, const ScanOptions& options,
                                               bool keepUnsaid, std::string* error) {
    MSXML6StoreSTL store;
    if (!store.LoadXML(supported.c_str())) {
        *error = keepUnsaid ? "the settings file is no settings document"
                            : "the scanner's settings document cannot be read";
        return std::nullopt;
    }
    // A settings file's own choices stand where the command line says nothing.
    const auto given = [&](const char* option) { return !keepUnsaid || options.given.count(option) != 0; };
    const bool front = options.source != SideSource::Back;
    const bool back = options.source != SideSource::Front;
    const int sources =
        !given("--source")
            ? 1
            : SelectItems(store,
                          (u"//" + settings_paths::ItemNamed(settings_paths::kImageSourceName)).c_str(),
                          [&](const std::u16string& type) {
                              return (type == settings_paths::kFrontSource && front) ||
                                     (type == settings_paths::kBackSource && back);
                          });
    const std::u16string streamType = StreamType(options.mode);
    const int streams =
        !given("--mode")
            ? 1
            : SelectItems(store, (u"//" + settings_paths::ItemNamed(settings_paths::kStreamName)).c_str(),
                          [&](const std::u16string& type) { return type == streamType; });
    if (sources == 0 || streams == 0) {
        *error = "the scanner's settings document offers no such image source or stream";
        return std::nullopt;
    }
    if (options.resolution != 0) {
        std::u16string offered;
        const std::u16string wanted = platform::Utf8ToUtf16(std::to_string(options.resolution));
        if (MakeCurrent(
                store,
                (std::u16string(u"//") + settings_paths::kResolutions + settings_paths::kEachChoice).c_str(),
                wanted, &offered) == 0) {
            if (!offered.empty()) {
                offered.pop_back();
            }
            *error = "the scanner offers no resolution of " + std::to_string(options.resolution) +
                     " dpi (it offers" + platform::Utf16ToUtf8(offered) + ")";
            return std::nullopt;
        }
    }
    if (given("--jpeg")) {
        MakeCurrent(
            store,
            (std::u16string(u"//") + settings_paths::kJpegTransfer + settings_paths::kEachChoice).c_str(),
            options.jpeg ? u"On" : u"Off", nullptr);
    }
    std::u16string edited;
    if (!store.GetDocumentXML(edited)) {
        *error = "the scanner's settings document cannot be written";
        return std::nullopt;
    }
    return edited;
}

} // namespace krnscan

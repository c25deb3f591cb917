// SettingChoices read from a document's Enum, Range and Frame elements, each at its place; the settings the
// driver replaced and their one-line text; and the document again with one value moved to another the driver
// offers.
#include "tools/krnscan/SettingChoices.h"

#include <utility>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace krnscan {
namespace {

// Bounds a document from outside cannot push the reading past.
constexpr std::size_t kMaxChoices = 100000;
constexpr int kMaxDepth = 64;
constexpr int kMaxOffered = 1000;
// Adjusted settings named in one line; the rest are counted.
constexpr std::size_t kNamedAdjustments = 5;

// The element the store stands on and those above it, the element first: each one's name and ID.
struct Step {
    std::u16string element;
    std::u16string id;
};

// Leaves the store above the element.
std::vector<Step> StepsUp(MSXML6StoreSTL& store) {
    std::vector<Step> steps;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Step step;
        if (!store.GetContextName(step.element) || step.element.empty() || step.element.front() == u'#') {
            break;
        }
        store.GetAttribute(settings_paths::kIdAttribute, step.id);
        steps.push_back(std::move(step));
        if (!store.GoParent()) {
            break;
        }
    }
    return steps;
}

// The place and name of the setting whose element the store stands on; label names it in place
// of its own element name (a frame edge: "Frame/Width").
SettingChoice Located(MSXML6StoreSTL& store, const std::u16string& label) {
    const std::vector<Step> steps = StepsUp(store);
    SettingChoice choice;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        choice.place += u"/" + it->element;
        if (!it->id.empty()) {
            choice.place += settings_paths::AttributeIs(settings_paths::kIdAttribute, it->id);
            choice.name += it->id + u"/";
        }
    }
    choice.name += label;
    return choice;
}

// Calls read for each node the query selects, the store on it; stops after kMaxChoices.
template <typename Read> void ForEachMatch(MSXML6StoreSTL& store, const std::u16string& query, Read read) {
    if (!store.GoRoot() || !store.SelectNode(query.c_str())) {
        return;
    }
    std::size_t count = 0;
    do {
        read();
    } while (++count < kMaxChoices && store.GoNextMatch());
}

std::u16string Shown(const std::optional<std::u16string>& value) {
    return value ? *value : u"none";
}

} // namespace

std::optional<SettingChoices> SettingChoices::Read(const std::u16string& document) {
    MSXML6StoreSTL store;
    if (!store.LoadXML(document.c_str())) {
        return std::nullopt;
    }
    SettingChoices choices;
    const std::u16string currentValue = std::u16string(settings_paths::kValue) + settings_paths::IsCurrent();
    ForEachMatch(store, std::u16string(u"//") + settings_paths::kEnum, [&] {
        std::u16string current;
        const bool hasCurrent = store.GetTextAt(currentValue.c_str(), current);
        std::vector<std::u16string> offered;
        for (int i = 1; i <= kMaxOffered; ++i) {
            std::u16string text;
            const std::u16string nth = std::u16string(settings_paths::kValue) + u"[" +
                                       platform::Utf8ToUtf16(std::to_string(i)) + u"]";
            if (!store.GetTextAt(nth.c_str(), text)) {
                break;
            }
            offered.push_back(std::move(text));
        }
        std::u16string setting;
        if (!store.GoParent() || !store.GetContextName(setting)) {
            return;
        }
        SettingChoice choice = Located(store, setting);
        if (hasCurrent) {
            choice.value = std::move(current);
        }
        choice.offered = std::move(offered);
        choices.Add(std::move(choice));
    });
    ForEachMatch(store, std::u16string(u"//") + settings_paths::kRange, [&] {
        std::u16string value;
        std::u16string setting;
        if (!store.GetTextAt(settings_paths::kValue, value) || !store.GoParent() ||
            !store.GetContextName(setting)) {
            return;
        }
        SettingChoice choice = Located(store, setting);
        choice.value = std::move(value);
        choices.Add(std::move(choice));
    });
    ForEachMatch(store, std::u16string(u"//") + settings_paths::kFrame + u"/*", [&] {
        std::u16string value;
        std::u16string edge;
        if (!store.GetText(value) || !store.GetContextName(edge)) {
            return;
        }
        SettingChoice choice = Located(store, std::u16string(settings_paths::kFrame) + u"/" + edge);
        choice.value = std::move(value);
        choices.Add(std::move(choice));
    });
    return choices;
}

void SettingChoices::Add(SettingChoice choice) {
    // The driver matches an element without ID to the first sibling of its name.
    if (m_byPlace.emplace(choice.place, m_choices.size()).second) {
        m_choices.push_back(std::move(choice));
    }
}

const SettingChoice* SettingChoices::At(const std::u16string& place) const {
    const auto found = m_byPlace.find(place);
    return found == m_byPlace.end() ? nullptr : &m_choices[found->second];
}

bool SettingChoices::operator==(const SettingChoices& other) const {
    if (m_choices.size() != other.m_choices.size()) {
        return false;
    }
    for (const SettingChoice& choice : m_choices) {
        const SettingChoice* pOther = other.At(choice.place);
        if (pOther == nullptr || pOther->value != choice.value) {
            return false;
        }
    }
    return true;
}

std::vector<AdjustedSetting> AdjustedSettings(const SettingChoices& sent, const SettingChoices& taken) {
    std::vector<AdjustedSetting> adjusted;
    for (const SettingChoice& choice : sent.All()) {
        // A setting the driver does not have is passed over, not adjusted.
        const SettingChoice* pTaken = taken.At(choice.place);
        if (pTaken != nullptr && pTaken->value != choice.value) {
            adjusted.push_back({choice.name, choice.value, pTaken->value});
        }
    }
    return adjusted;
}

std::string AdjustedSettingsText(const std::vector<AdjustedSetting>& adjusted) {
    if (adjusted.empty()) {
        return {};
    }
    std::u16string text = u"the driver replaced values it does not allow: ";
    for (std::size_t i = 0; i < adjusted.size() && i < kNamedAdjustments; ++i) {
        text += (i == 0 ? u"" : u", ") + adjusted[i].name + u" " + Shown(adjusted[i].sent) + u" by " +
                Shown(adjusted[i].taken);
    }
    if (adjusted.size() > kNamedAdjustments) {
        text +=
            u" and " + platform::Utf8ToUtf16(std::to_string(adjusted.size() - kNamedAdjustments)) + u" more";
    }
    return platform::Utf16ToUtf8(text);
}

std::optional<std::u16string> WithOneChoiceMoved(const std::u16string& document, const SettingChoices& taken,
                                                 const SettingChoices& offered) {
    const std::optional<SettingChoices> sent = SettingChoices::Read(document);
    if (!sent) {
        return std::nullopt;
    }
    const SettingChoice* pMoved = nullptr;
    std::u16string other;
    for (const SettingChoice& choice : sent->All()) {
        const SettingChoice* pTaken = taken.At(choice.place);
        const SettingChoice* pOffered = offered.At(choice.place);
        if (choice.offered.empty() || pTaken == nullptr || pOffered == nullptr || !choice.value ||
            pTaken->value != choice.value) {
            continue;
        }
        for (const std::u16string& value : pOffered->offered) {
            if (value != *choice.value) {
                other = value;
                pMoved = &choice;
                break;
            }
        }
        if (pMoved != nullptr) {
            break;
        }
    }
    MSXML6StoreSTL store;
    std::u16string moved;
    const std::u16string currentValue = std::u16string(u"/") + settings_paths::kEnum + u"/" +
                                        settings_paths::kValue + settings_paths::IsCurrent();
    if (pMoved == nullptr || !store.LoadXML(document.c_str()) || !store.GoRoot() ||
        !store.SelectNode((pMoved->place + currentValue).c_str()) || !store.SetText(other.c_str()) ||
        !store.GetDocumentXML(moved)) {
        return std::nullopt;
    }
    return moved;
}

} // namespace krnscan

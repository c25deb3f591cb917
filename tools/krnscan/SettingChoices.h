// The choices a settings document makes, setting by setting, as the driver matches a document it
// is sent against its own: each enumerated setting's current value, each range's value and each
// frame edge, at the setting's place (its element path, items told apart by their ID). Held side
// by side, the document sent and the driver's current settings after it tell which values the
// driver replaced by allowed ones.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace krnscan {

struct SettingChoice {
    // "/Scanner/DocumentSources/Item[@ID="ADF"]/.../Brightness"; a frame edge ends ".../Frame/Width".
    std::u16string place;
    // The IDs of its items and its own name, "ADF/Front1/Color1/Brightness".
    std::u16string name;
    // Nothing for an enumerated setting without a current value.
    std::optional<std::u16string> value;
    // An enumerated setting's values, in order (a current-settings document holds the current one
    // alone); empty for the others.
    std::vector<std::u16string> offered;
};

class SettingChoices {
public:
    // Nothing for a text that is no XML document.
    static std::optional<SettingChoices> Read(const std::u16string& document);

    // In document order; of settings that share a place, the first (the one the driver matches).
    const std::vector<SettingChoice>& All() const { return m_choices; }
    const SettingChoice* At(const std::u16string& place) const;
    bool operator==(const SettingChoices& other) const;

private:
    void Add(SettingChoice choice);

    std::vector<SettingChoice> m_choices;
    std::map<std::u16string, std::size_t> m_byPlace;
};

// A setting of the document sent whose value the driver holds otherwise.
struct AdjustedSetting {
    std::u16string name;
    std::optional<std::u16string> sent;
    std::optional<std::u16string> taken;
};

// The settings that both hold with different values, in the order of the document sent.
std::vector<AdjustedSetting> AdjustedSettings(const SettingChoices& sent, const SettingChoices& taken);

// "the driver replaced values it does not allow: ADF/Front1/Color1/Brightness 9999 by 255, ..."
// (the first few, then how many more); empty for none.
std::string AdjustedSettingsText(const std::vector<AdjustedSetting>& adjusted);

// The document with one enumerated setting whose value the driver took as sent (taken: its
// current settings) moved to another value it offers (offered: its supported settings), so that
// the driver visibly takes or refuses the rest of the document again; nothing when no setting is
// such.
std::optional<std::u16string> WithOneChoiceMoved(const std::u16string& document, const SettingChoices& taken,
                                                 const SettingChoices& offered);

} // namespace krnscan

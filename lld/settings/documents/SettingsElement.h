// A small element tree for authoring the settings documents, and its text form: UTF-16LE with a
// byte-order mark, no XML declaration, lines indented by two spaces a level and ended by CR LF.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace settings_documents {

struct SettingsElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    // A text of several lines (the tone tables), written on lines of its own.
    std::vector<std::string> textLines;
    std::vector<SettingsElement> children;

    SettingsElement& Set(std::string attribute, std::string value) {
        attributes.emplace_back(std::move(attribute), std::move(value));
        return *this;
    }
    SettingsElement& Add(SettingsElement child) {
        children.push_back(std::move(child));
        return children.back();
    }
};

// The element's markup, indented from the given depth. Fails (empty) on a text that is not
// plain ASCII, which the documents never need.
bool WriteMarkup(const SettingsElement& element, int depth, std::string& out);

// The document as the resource holds it: U+FEFF, then the markup, all UTF-16LE.
bool DocumentBytes(const SettingsElement& root, std::string& bytes);

} // namespace settings_documents

// One queued edit of the supported-settings document: the nodes that an XPath selects get the
// value as the named attribute, or as their own text when the attribute name is empty.
#pragma once

#include <QString>

struct SettingChange {
    QString strXPath;
    QString strAttribute;
    QString strValue;
};

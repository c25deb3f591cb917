// The edits that every page makes on a settings store: marking an enumeration's current choice,
// setting texts, writing a range's value inside its limits, building a node's absolute XPath and
// counting choices. Each keeps the caller's position in the store.
#pragma once

#include <optional>
#include <string>

#include "support/xmlstore/MSXML6StoreSTL.h"

// Every Excluded="true" of the group becomes "false", then every IsCurrent="true" "false"; the
// outcome of the last IsCurrent change, false when there was none.
bool ClearCurrentMarks(MSXML6StoreSTL* pStore, const std::u16string& strGroupXPath);

// ClearCurrentMarks on the group, then IsCurrent="true" on every match of the value path; false
// when the value path matched nothing.
bool SelectEnumValue(MSXML6StoreSTL* pStore, const std::u16string& strGroupXPath,
                     const std::u16string& strValueXPath);

// The text of every match; false when the path matched nothing.
bool SetNodesText(MSXML6StoreSTL* pStore, const std::u16string& strXPath, const std::u16string& strText);

// The absolute path of the current node; see the flags' predicates in the implementation.
std::u16string BuildNodeXPath(MSXML6StoreSTL* pStore, bool bValuePredicate, bool bDependsOnValuePredicate,
                              bool bTypePredicate, bool bIDPredicate);

// The children of the path's first match named strName (every child when null).
int CountChildElements(MSXML6StoreSTL* pStore, const std::u16string& strXPath, const WCHAR* pszName);

// The signed Minimum and Maximum of the current node, a range's Value element; each nullopt when
// absent or not a number.
struct RangeLimits {
    std::optional<long long> minimum;
    std::optional<long long> maximum;

    long long Clamp(long long llValue) const;
};
RangeLimits ReadRangeLimits(MSXML6StoreSTL* pStore);

// The current node, a range's Value element, gets the value as its decimal text, clamped to the
// element's Minimum and Maximum when it has them. False when the text cannot be set.
bool SetRangeValueClamped(MSXML6StoreSTL* pStore, long long llValue);

// What the driver's built-in supported-settings documents say of the sheets the scanner takes.
// The program carries the documents as the driver does (the build embeds the same files), so it
// can refuse a job the scanner cannot do before anything starts.
#pragma once

#include <optional>
#include <string>

namespace krnscan {

// The shortest sheet, in 1/1000 inch, that every one of the documents allows (their feeder's
// smallest length); nothing, with the reason, when the program carries no readable document.
std::optional<unsigned> ShortestSheet(std::string* error);

} // namespace krnscan

// Whether the computer is set to a North-American region, where the scanner's power-off timer
// defaults differ.
#pragma once

// True for the GEO ids 39 (Canada), 166 (Mexico) and 244 (United States), and when the region
// cannot be read.
bool IsNorthAmericaRegion();

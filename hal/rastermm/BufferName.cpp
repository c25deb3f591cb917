// Checking a buffer's base name, and making its unique full name.
#include "hal/rastermm/BufferName.h"

#include <random>

namespace rastermm {

bool IsValidBufferBaseName(std::u16string_view baseName) {
    return !baseName.empty() && baseName.size() <= kMaxBufferBaseName &&
           baseName.find_first_of(std::u16string_view(u"\\\0", 2)) == std::u16string_view::npos;
}

std::u16string MakeUniqueBufferName(std::u16string_view baseName) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::random_device random; // the host's entropy: the name must not be guessable
    std::u16string name = u"Global\\";
    name += baseName;
    name += u'.';
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = random();
        for (int digit = 0; digit < 8; ++digit) {
            name += kDigits[bits & 0xFu];
            bits >>= 4;
        }
    }
    return name;
}

} // namespace rastermm

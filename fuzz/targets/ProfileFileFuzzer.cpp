// INI files through the private-profile calls. The input gives a section name and a key name
// (length-prefixed UTF-16), then the file's bytes, which the calls decode as 8-bit text or, after
// a byte-order mark, as UTF-16. The key is read into buffers of several sizes, as an integer, and
// beside a few fixed names; then it is written, deleted and its section removed, each a rewrite
// of the whole file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "platform/kernel32/profile.h"

namespace {

void ReadKey(const std::u16string& section, const std::u16string& key, const std::u16string& file) {
    for (DWORD size : {1u, 2u, 16u, 1024u}) {
        std::vector<WCHAR> buffer(size);
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"default", buffer.data(), size, file.c_str());
    }
    GetPrivateProfileIntW(section.c_str(), key.c_str(), -1, file.c_str());
}

} // namespace

// Each of an input's calls reads and decodes the whole file again into blocks made and dropped
// at once: cycling them through a large quarantine and filling each new one cost more than the
// calls' own work. Both only help to find use of memory that is uninitialised or long freed; the
// address checks stay. Freed memory stays with the process instead of going back to the system,
// whose unmapping costs more than the input.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::u16string section = fuzz::FuzzInput::Wide(input.Chunk());
    const std::u16string key = fuzz::FuzzInput::Wide(input.Chunk());
    const std::u16string file = fuzz::WriteInputFile("profile.ini", input.Rest());
    if (file.empty()) {
        return 0;
    }
    ReadKey(section, key, file);
    ReadKey(u"Emitter", u"Path", file);
    ReadKey(u"Server", u"Fail", file);

    WritePrivateProfileStringW(section.c_str(), key.c_str(), u"value", file.c_str());
    ReadKey(section, key, file);
    WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, file.c_str());
    WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, file.c_str());
    ReadKey(section, key, file);
    return 0;
}

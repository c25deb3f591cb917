// InstallDataSource.
#include "tools/standins/installer/DataSourceInstaller.h"

#include <filesystem>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

// Creates the folder, then copies over any file already there. Both steps share ec, and copy_file
// sets it anew, so the answer reflects the copy alone.
DWORD InstallDataSource(const std::u16string& builtDataSource) {
    const std::filesystem::path target = platform::ToHostPath(kDataSourcePath);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(platform::Utf16ToUtf8(builtDataSource), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// The maker's common-files, common application data and program folders, and folder creation with access for
// the local users.
#include "support/utilities/Folders.h"

#include "platform/win32.h"
#include "support/utilities/SystemInfo.h"

namespace {

// Builds folder paths from the shell's known folders plus the maker's folder, and creates folder
// paths level by level. The path functions query the shell on each call, except that
// InitCommonFilesPath stores its result in a static buffer which GetCommonFilesPath then hands
// out. CreateFolderPath makes each missing level and can have GrantFolderAccess widen the access
// list of those it made; GetCommonAppDataFolder goes through it when asked to create.
const WCHAR kMakerFolder[] = u"Morvaleen\\";

// Callers get a pointer to this buffer itself, so it stays valid for the life of the module, and a
// later InitCommonFilesPath changes the text behind it.
WCHAR g_szCommonFilesPath[MAX_PATH] = {0};

void AppendBackslashIfMissing(std::u16string& path) {
    if (path.empty() || path.back() != u'\\') {
        path += u'\\';
    }
}

// Leaves the output untouched on failure, so a caller can try another folder id with the same
// string.
bool QueryFolder(int csidl, std::u16string& folder) {
    WCHAR buffer[MAX_PATH] = {0};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        return false;
    }
    folder = buffer;
    return true;
}

bool FolderExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The invalid value has all bits set, so the directory bit alone would take a missing path for
    // a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The program-files folder of the kind asked for, then the maker's folder and the sub-folder.
bool MakerProgramFolder(int csidl, const WCHAR* pszSubFolder, std::u16string& strFolder) {
    std::u16string folder;
    if (!QueryFolder(csidl, folder)) {
        return false;
    }
    AppendBackslashIfMissing(folder);
    strFolder = folder + kMakerFolder + (pszSubFolder != nullptr ? pszSubFolder : u"") + u"\\";
    return true;
}

} // namespace

const WCHAR* GetCommonFilesPath() {
    return g_szCommonFilesPath;
}

bool InitCommonFilesPath() {
    std::u16string folder;
    if (!QueryFolder(CSIDL_PROGRAM_FILES_COMMON, folder)) {
        return false;
    }
    AppendBackslashIfMissing(folder);
    folder += kMakerFolder;
    // One place is kept for the terminator: 259 characters fit, 260 are refused and the buffer
    // keeps its former text.
    if (folder.size() >= MAX_PATH) {
        return false;
    }
    folder.copy(g_szCommonFilesPath, folder.size());
    // The string's copy writes no terminator.
    g_szCommonFilesPath[folder.size()] = 0;
    return true;
}

bool GetCommonFilesFolder(std::u16string& strFolder) {
    std::u16string folder;
    // The x86 common-files folder is preferred; the plain one is asked for only when that query
    // fails.
    if (!QueryFolder(CSIDL_PROGRAM_FILES_COMMONX86, folder) &&
        !QueryFolder(CSIDL_PROGRAM_FILES_COMMON, folder)) {
        return false;
    }
    AppendBackslashIfMissing(folder);
    strFolder = folder + kMakerFolder;
    return true;
}

bool GetCommonAppDataFolder(const std::u16string& strCompany, const std::u16string& strSubPath,
                            std::u16string& strFolder, bool bCreate, bool bGrant) {
    WCHAR buffer[MAX_PATH] = {0};
    const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
    // Stricter than FAILED: a success code other than S_OK, such as S_FALSE, is refused too. The
    // HRESULT itself becomes the thread's last error.
    if (hr != S_OK) {
        SetLastError(static_cast<DWORD>(hr));
        return false;
    }
    SetLastError(0);

    std::u16string subPath = strSubPath;
    if (!subPath.empty() && subPath.front() == u'\\') {
        subPath.erase(0, 1);
    }
    // Emptiness is tested again because a lone backslash has already been removed by the step
    // above.
    if (!subPath.empty() && subPath.back() == u'\\') {
        subPath.pop_back();
    }
    // Set before any creation, so the caller has the path even when creating it fails.
    strFolder = std::u16string(buffer) + u"\\" + strCompany + u"\\" + subPath + u"\\";
    if (bCreate) {
        return CreateFolderPath(strFolder, bGrant);
    }
    return true;
}

bool GetProgramFilesFolder(const WCHAR* pszSubFolder, std::u16string& strFolder) {
    return MakerProgramFolder(CSIDL_PROGRAM_FILES, pszSubFolder, strFolder);
}

bool GetProgramFilesX86Folder(const WCHAR* pszSubFolder, std::u16string& strFolder) {
    if (!IsWow64Windows()) {
        return GetProgramFilesFolder(pszSubFolder, strFolder);
    }
    return MakerProgramFolder(CSIDL_PROGRAM_FILESX86, pszSubFolder, strFolder);
}

// Works on the drive and directory parts only, so a last name without a backslash after it counts
// as a file: "C:\A\B" creates just C:\A. A directory part that does not fit 256 characters with
// its terminator gives false.
bool CreateFolderPath(const std::u16string& strPath, bool bGrant) {
    WCHAR drive[3] = {0};
    WCHAR directory[256] = {0};
    if (_wsplitpath_s(strPath.c_str(), drive, 3, directory, 256, nullptr, 0, nullptr, 0) != 0) {
        return false;
    }
    const std::u16string driveText = drive;
    const std::u16string directoryText = directory;
    // A folder that is already there is left as it is, whatever bGrant says.
    if (FolderExists(driveText + directoryText)) {
        return true;
    }

    auto createStep = [&](const std::u16string& part) {
        const std::u16string folder = driveText + part;
        if (FolderExists(folder)) {
            return;
        }
        // Access is granted only on levels created here; existing parents keep their access list.
        if (CreateDirectoryW(folder.c_str(), nullptr) && bGrant) {
            GrantFolderAccess(folder);
        }
    };
    // Starts at 1 to pass over the root backslash. For "\A\B\" the steps are "\A" and then "\A\B",
    // parents first because CreateDirectoryW makes one level only.
    for (std::size_t i = 1; i < directoryText.size(); ++i) {
        if (directoryText[i] == u'\\') {
            createStep(directoryText.substr(0, i));
        }
    }
    createStep(directoryText);
    // The answer is whether the folder exists now, so one that another process made in the
    // meantime counts as success.
    return FolderExists(driveText + directoryText);
}

// Reads the folder's access list, merges in one entry for authenticated users and writes the
// result back, so the entries already there are kept.
bool GrantFolderAccess(const std::u16string& strFolder) {
    PACL pOldDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetNamedSecurityInfoW(strFolder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &pOldDacl, nullptr, &pDescriptor) != ERROR_SUCCESS) {
        return false;
    }

    PSID pAuthenticatedUsers = nullptr;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    bool granted = false;
    if (AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0,
                                 &pAuthenticatedUsers)) {
        EXPLICIT_ACCESS_W access{};
        access.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE;
        access.grfAccessMode = GRANT_ACCESS;
        // The entry applies to this folder alone and is not passed on to what is created in it.
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With the SID trustee form, the name field carries the SID pointer instead of text.
        access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(pAuthenticatedUsers);

        PACL pNewDacl = nullptr;
        if (SetEntriesInAclW(1, &access, pOldDacl, &pNewDacl) == ERROR_SUCCESS) {
            granted = SetNamedSecurityInfoW(const_cast<LPWSTR>(strFolder.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, pNewDacl, nullptr) == ERROR_SUCCESS;
            LocalFree(pNewDacl);
        }
        FreeSid(pAuthenticatedUsers);
    }
    // The old list points into this descriptor, so it is freed only after the merge, and the list
    // is not freed by itself.
    LocalFree(pDescriptor);
    return granted;
}

// The folders under the maker's name, and folder creation with access for the local users.
// Every folder path returned ends in a backslash.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// The maker's common-files folder, filled by InitCommonFilesPath; empty before.
const WCHAR* GetCommonFilesPath();

bool InitCommonFilesPath();
bool GetCommonFilesFolder(std::u16string& strFolder);
bool GetCommonAppDataFolder(const std::u16string& strCompany, const std::u16string& strSubPath,
                            std::u16string& strFolder, bool bCreate, bool bGrant);
bool GetProgramFilesFolder(const WCHAR* pszSubFolder, std::u16string& strFolder);
bool GetProgramFilesX86Folder(const WCHAR* pszSubFolder, std::u16string& strFolder);
bool CreateFolderPath(const std::u16string& strPath, bool bGrant);
bool GrantFolderAccess(const std::u16string& strFolder);

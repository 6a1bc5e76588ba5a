#include <shlobj.h>
#include <timeapi.h>

#include <algorithm>

#include "platform/folder.h"
#include "platform/package_files.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {

namespace {

// Win32 calls that fill a buffer give the length they need when it is too small.
template <typename Call>
std::optional<std::wstring> filled(Call call) {
    std::wstring text(MAX_PATH + 1, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD length = call(text.data(), DWORD(text.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
    return std::nullopt;
}

std::optional<std::wstring> environment(const wchar_t* name) {
    return filled([name](wchar_t* buffer, DWORD size) {
        return ::GetEnvironmentVariableW(name, buffer, size);
    });
}

// An absolute folder named by the environment, without its final separators. A relative or
// empty value names no folder.
std::optional<std::string> folderFromEnvironment(const wchar_t* name) {
    const auto value = environment(name);
    if (!value) {
        return std::nullopt;
    }
    std::string folder = toWtf8(*value);
    if (!isAbsolutePath(folder)) {
        return std::nullopt;
    }
    while (folder.ends_with('\\') || folder.ends_with('/')) {
        folder.pop_back();
    }
    return folder;
}

std::optional<std::string> knownFolder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    // Without KF_FLAG_DONT_VERIFY the call fails for a folder that is not there.
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(result) && path != nullptr) {
        folder = toWtf8(path);
    }
    ::CoTaskMemFree(path);
    return folder;
}

// The old profile layout's folder where this profile has it, else where the shell keeps it now.
std::optional<std::string> profileFolder(const char* oldName, const KNOWNFOLDERID& id) {
    if (auto profile = folderFromEnvironment(L"USERPROFILE")) {
        const std::string old = *profile + oldName;
        if (Folder::openRoot(old)) {
            return old;
        }
    }
    return knownFolder(id);
}

// The system takes the first three UTF-16 units of the prefix: never let that be half a
// surrogate pair. A separator would put the file into another folder.
std::wstring nameStem(std::string_view prefix) {
    std::wstring stem = toUtf16(prefix).value_or(L"").substr(0, 3);
    if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) {
        stem.pop_back();
    }
    for (wchar_t& c : stem) {
        c = c == L'\\' || c == L'/' ? L'_' : c;
    }
    return stem.empty() ? L"TMP" : stem;
}

}  // namespace

std::optional<std::string> HostSystem::TemporaryFile(std::string_view prefix) {
    const auto folder =
        filled([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); });
    if (!folder) {
        return std::nullopt;
    }
    // Unique number 0: the system picks a free name and creates the empty file. A failure (the
    // folder missing, full or read-only) leaves no file, but the folder is still the answer.
    wchar_t created[MAX_PATH];
    ::GetTempFileNameW(folder->c_str(), nameStem(prefix).c_str(), 0, created);
    std::string path = toWtf8(*folder);
    if (!path.ends_with('\\')) {
        path.push_back('\\');
    }
    return path;
}

std::optional<std::string> HostSystem::GetWinTemdir() {
    const auto windows =
        filled([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); });
    if (!windows) {
        return std::nullopt;
    }
    std::string folder = toWtf8(*windows);
    if (!folder.ends_with('\\')) {
        folder.push_back('\\');
    }
    return folder + "Temp";
}

std::optional<std::string> HostSystem::GetNetTemdir() {
    return profileFolder("\\Local Settings\\Temporary Internet Files", FOLDERID_InternetCache);
}

std::optional<std::string> HostSystem::GetCookiesDir() {
    return profileFolder("\\Cookies", FOLDERID_Cookies);
}

std::vector<std::string> HostSystem::fixedDrives() {
    std::vector<std::string> drives;
    const auto roots =
        filled([](wchar_t* buffer, DWORD size) { return ::GetLogicalDriveStringsW(size, buffer); });
    if (!roots) {
        return drives;
    }
    for (std::size_t at = 0; at < roots->size();) {
        const std::wstring root(roots->c_str() + at);
        at += root.size() + 1;
        if (!root.empty() && ::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) {
            std::string row = toWtf8(root);
            if (row[0] >= 'a' && row[0] <= 'z') {
                row[0] = char(row[0] - 'a' + 'A');
            }
            drives.push_back(std::move(row));
        }
    }
    std::sort(drives.begin(), drives.end());
    return drives;
}

std::chrono::steady_clock::time_point HostSystem::now() {
    return std::chrono::steady_clock::now();
}

void HostSystem::sleep(int milliseconds) {
    // The cleaning run pauses 3 ms at a time; at the system's default tick of 15.6 ms each pause
    // would last five times as long. A finer tick is asked for just while sleeping.
    ::timeBeginPeriod(1);
    ::Sleep(DWORD(std::max(milliseconds, 0)));
    ::timeEndPeriod(1);
}

// Windows keeps no package database that names the files programs own.
std::shared_ptr<const PackageFiles> HostSystem::installedPackageFiles() {
    return nullptr;
}

bool HostSystem::keepsPackageDatabase() {
    return false;
}

void HostSystem::readPackageFilesAhead() {}

std::optional<std::string> HostSystem::keepListPath() {
    auto appData = folderFromEnvironment(L"APPDATA");
    if (!appData) {
        appData = knownFolder(FOLDERID_RoamingAppData);
    }
    if (!appData) {
        return std::nullopt;
    }
    return *appData + "\\sweepwise\\keep.txt";
}

}  // namespace sweepwise::platform

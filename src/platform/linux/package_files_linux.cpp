#include <dirent.h>
#include <sys/stat.h>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/package_files.h"
#include "platform/user_file.h"

namespace sweepwise::platform {

namespace {

// Far beyond any package's list; a bigger file is not a list.
constexpr std::size_t kLargestList = 256 * 1024 * 1024;

// Resolves folders through links, each folder once: a folder that is no link resolves to its
// resolved parent and its own name, so one lstat per folder is all it costs.
class FolderResolver {
public:
    // The folder (no final "/", "" for the root) as it really is, with a final "/".
    const std::string& resolve(std::string_view folder) {
        std::string name(folder);
        const auto found = m_resolved.find(name);
        if (found != m_resolved.end()) {
            return found->second;
        }
        std::string real;
        struct stat st {};
        if (folder.empty()) {
            real = "/";
        } else if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            if (::realpath(name.c_str(), target) != nullptr) {
                real.assign(target);
                if (real != "/") {
                    real.push_back('/');
                }
            } else {
                real = name + '/';  // a dangling link holds nothing a walk could meet
            }
        } else {
            const std::size_t slash = folder.rfind('/');
            real = resolve(folder.substr(0, slash == std::string_view::npos ? 0 : slash));
            real.append(folder.substr(slash + 1)).push_back('/');
        }
        return m_resolved.emplace(std::move(name), std::move(real)).first->second;
    }

private:
    absl::flat_hash_map<std::string, std::string> m_resolved;
};

}  // namespace

// Flat tables: the index is built at every start of the program, and node-based ones cost an
// allocation per path, to build and to free.
struct PackageFiles::Index {
    std::string text;                  // the lists as read, which most paths point into
    std::deque<std::string> resolved;  // paths rewritten through a link, which never move
    absl::flat_hash_set<std::string_view> files;
    absl::flat_hash_set<std::string_view> folders;
};

PackageFiles::PackageFiles(std::unique_ptr<Index> index) : m_index(std::move(index)) {}
PackageFiles::~PackageFiles() = default;

bool PackageFiles::owns(std::string_view path) const {
    return m_index->files.contains(path);
}

bool PackageFiles::holdsFilesIn(std::string_view folder) const {
    return m_index->folders.contains(folder);
}

std::size_t PackageFiles::size() const {
    return m_index->files.size();
}

std::shared_ptr<const PackageFiles> PackageFiles::loadDpkg(const std::string& adminFolder) {
    const std::string info = adminFolder + "/info";
    DIR* folder = ::opendir(info.c_str());
    if (folder == nullptr) {
        return nullptr;
    }
    auto index = std::make_unique<Index>();
    std::string contents;
    bool anyList = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= 5 || !name.ends_with(".list")) {
            continue;
        }
        if (readSmallFile(info + '/' + entry->d_name, kLargestList, contents) ==
            ReadOutcome::Read) {
            anyList = true;
            index->text.append(contents);
            if (!index->text.empty() && index->text.back() != '\n') {
                index->text.push_back('\n');
            }
        }
    }
    ::closedir(folder);
    if (!anyList) {
        return nullptr;
    }
    // A diverted file lives on under the name it was diverted to: the diversions file holds
    // three lines for each, the original name, the new one and the package that diverted it.
    if (readSmallFile(adminFolder + "/diversions", kLargestList, contents) == ReadOutcome::Read) {
        std::size_t number = 0;
        forEachLine(contents, [&](std::string_view line) {
            if (number++ % 3 == 1) {
                index->text.append(line).push_back('\n');
            }
        });
    }

    FolderResolver resolver;
    std::string_view lastFolder;
    const std::string* folderPath = nullptr;
    index->files.reserve(index->text.size() / 48);
    forEachLine(index->text, [&](std::string_view path) {
        if (!path.starts_with('/') || path == "/." || path.ends_with('/')) {
            return;
        }
        const std::size_t slash = path.rfind('/');
        // A list names the files of one folder together: most lines share the last one's.
        const bool newFolder = path.substr(0, slash) != lastFolder || folderPath == nullptr;
        if (newFolder) {
            lastFolder = path.substr(0, slash);
            folderPath = &resolver.resolve(lastFolder);
        }
        std::string_view stored = path;
        if (folderPath->size() != slash + 1 || path.compare(0, slash + 1, *folderPath) != 0) {
            std::string real = *folderPath;
            real.append(path.substr(slash + 1));
            stored = index->resolved.emplace_back(std::move(real));
        }
        index->files.insert(stored);
        if (newFolder) {
            index->folders.insert(stored.substr(0, folderPath->size()));
        }
    });
    return std::shared_ptr<const PackageFiles>(new PackageFiles(std::move(index)));
}

}  // namespace sweepwise::platform

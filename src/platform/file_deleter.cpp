/*
 * Reaches a file from its root one folder at a time through the backend and then asks the backend
 * to delete the file's own name. The opened folders are kept in the chain between calls. A
 * different root drops them all. A folder name that differs at some depth drops that folder and
 * those below it. Only the matching folders above are reused.
 */
#include <optional>
#include <string>
#include <vector>

#include "platform/file_delete.h"
#include "platform/file_delete_backend.h"
#include "platform/paths.h"

namespace sweepwise::platform {

// The folders reached for the last file: the root's path and, for each folder below it, its
// name and the folder opened through it.
struct FileDeleter::Chain {
    struct Below {
        std::string name;
        Folder folder;
    };
    std::string root;
    std::vector<Below> below;
    std::optional<Folder> rootFolder;
};

FileDeleter::FileDeleter() : m_chain(std::make_unique<Chain>()) {}
FileDeleter::~FileDeleter() = default;

DeleteResult FileDeleter::remove(std::string_view path, std::size_t rootLength, FileId listed) {
    // An empty root is refused. So is a root not ending in a separator, so the first name below it
    // always starts right after the root.
    if (rootLength == 0 || rootLength > path.size() || path[rootLength - 1] != kPathSeparator) {
        return {DeleteOutcome::Denied, {}};
    }
    Chain& chain = *m_chain;
    const std::string_view root = path.substr(0, rootLength);
    // A new root, or one that failed to open before, is opened afresh and forgets every folder
    // below the old one.
    if (!chain.rootFolder || chain.root != root) {
        chain.below.clear();
        chain.root.assign(root);
        chain.rootFolder = Folder::openRoot(chain.root);
    }
    if (!chain.rootFolder) {
        chain.root.clear();
        return {DeleteOutcome::Gone, {}};
    }
    std::string_view rest = path.substr(rootLength);
    std::size_t depth = 0;
    for (auto separator = rest.find(kPathSeparator); separator != std::string_view::npos;
         separator = rest.find(kPathSeparator), ++depth) {
        const std::string_view name = rest.substr(0, separator);
        rest.remove_prefix(separator + 1);
        // After a/b/x, the path a/c/y reuses a at depth 0 and opens c in place of b.
        if (depth < chain.below.size() && chain.below[depth].name == name) {
            continue;  // open from the file before
        }
        // Folders from the mismatch down lie on another branch, so back() is then the parent.
        chain.below.erase(chain.below.begin() + std::ptrdiff_t(depth), chain.below.end());
        const Folder& parent = depth == 0 ? *chain.rootFolder : chain.below.back().folder;
        DeleteOutcome failure = DeleteOutcome::Denied;
        auto subfolder = backend::enterFolder(parent, name, failure);
        if (!subfolder) {
            return {failure, {}};
        }
        chain.below.push_back({std::string(name), std::move(*subfolder)});
    }
    // A file in a shallower folder than the last one drops the deeper folders.
    chain.below.erase(chain.below.begin() + std::ptrdiff_t(depth), chain.below.end());
    const Folder& folder = depth == 0 ? *chain.rootFolder : chain.below.back().folder;
    DeleteResult result = backend::removeEntry(folder, rest, listed);
    if (result.outcome == DeleteOutcome::NotPutBack) {
        // The backend names the entry only within its folder; prefixing the path's folder part
        // makes it a full path.
        result.strandedAt.insert(0, path.substr(0, path.size() - rest.size()));
    }
    return result;
}

}  // namespace sweepwise::platform

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sweepwise::platform {

enum class DeleteOutcome {
    Deleted,
    Gone,            // missing, or no longer a regular file
    Swapped,         // another file stands under the name than the one that was listed
    InUse,           // open in some process, or mapped into one
    WriteProtected,  // the user may not write to it
    Denied,          // reached only through a link or another mount, outside its root, or refused
    NotPutBack,      // moved aside to be deleted, then neither deleted nor given its name back
};

struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Denied;
    // With NotPutBack: the path the entry was left at.
    std::string strandedAt;
};

// Deletes regular files one after the other. The path's first rootLength bytes are the root it
// was found under: the file is reached from there without following a link or crossing a
// mount, so nothing outside the root is ever deleted, whatever was swapped in since. A file
// that a program holds open or mapped, or that is write-protected, is left alone; so is any
// other file than the one listed, when its identity is known.
class FileDeleter {
public:
    FileDeleter();
    ~FileDeleter();
    FileDeleter(const FileDeleter&) = delete;
    FileDeleter& operator=(const FileDeleter&) = delete;

    // The folders on the way to a file stay open for the next one: a file in the same folders
    // is reached through them rather than again from its root.
    DeleteResult remove(std::string_view path, std::size_t rootLength, FileId listed = {});

    struct Chain;

private:
    std::unique_ptr<Chain> m_chain;
};

inline DeleteResult deleteFile(std::string_view path, std::size_t rootLength, FileId listed = {}) {
    return FileDeleter().remove(path, rootLength, listed);
}

}  // namespace sweepwise::platform

#pragma once

#include <optional>
#include <string_view>

#include "platform/file_delete.h"
#include "platform/folder.h"

// What each backend gives the deleter, which reaches a file one folder at a time from its root
// the same way on every system.
namespace sweepwise::platform::backend {

// The subfolder of a folder by its name, never through a link or onto another volume; nothing,
// with the outcome for the file below it, when it cannot be entered or is no plain name.
std::optional<Folder> enterFolder(const Folder& parent, std::string_view name,
                                  DeleteOutcome& failure);

// Deletes the regular file of this name in the folder, if it is still the file listed.
// strandedAt, with NotPutBack, is the name in that folder the entry was left under.
DeleteResult removeEntry(const Folder& folder, std::string_view name, FileId listed);

}  // namespace sweepwise::platform::backend

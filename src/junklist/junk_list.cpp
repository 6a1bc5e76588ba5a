/*
 * Holds the junk rows in fixed-size chunks addressed by 1-based positions, with each path's bytes
 * copied into arena blocks that the rows point into. append, setSize, setChecked and setSelected
 * each tell the observer, if one is set, what changed. removeRows compacts the rows in place and
 * keeps their order, but arena space is reclaimed only by clear, which also invalidates every path
 * pointer handed out before it.
 */
#include "junklist/junk_list.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace sweepwise {

JunkList::JunkList() = default;
JunkList::~JunkList() = default;

// Copies the bytes without a terminator; the row keeps the length. Short paths are bump-allocated
// from the current shared block. When that block has too little room left, a new one is started
// and the rest of the old one is never used. A long path's own block leaves the shared block's
// position untouched.
const char* JunkList::store(std::string_view path) {
    char* at = nullptr;
    if (path.size() > kArenaBlock / 4) {
        // A long path gets a block of its own rather than wasting the rest of a shared one.
        m_arena.emplace_back(new char[path.size()]);
        at = m_arena.back().get();
    } else {
        if (m_arenaNext == nullptr || m_arenaLeft < path.size()) {
            m_arena.emplace_back(new char[kArenaBlock]);
            m_arenaNext = m_arena.back().get();
            m_arenaLeft = kArenaBlock;
        }
        at = m_arenaNext;
        m_arenaNext += path.size();
        m_arenaLeft -= path.size();
    }
    std::memcpy(at, path.data(), path.size());
    return at;
}

int JunkList::append(std::string_view path, std::size_t rootLength, platform::FileId id) {
    // Limits: the count has to fit in an int and each path length in 32 bits.
    if (m_count == std::numeric_limits<int>::max() ||
        path.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("junk list full");
    }
    if (rootLength > path.size() || rootLength > 0x7FFFFFFF) {
        // Any root length past the end of the path, or too large for the row's field, is stored as
        // 0.
        rootLength = 0;  // not a root of this path: no folder it may be deleted from
    }
    // A new chunk is added only when every existing chunk is full.
    if (static_cast<std::size_t>(m_count) == m_rows.size() * kRowsPerChunk) {
        m_rows.emplace_back(new Row[kRowsPerChunk]);
    }
    const char* data = store(path);
    // The count is raised before row() is called, so the new position passes its range check.
    const int position = ++m_count;
    // A new row starts unticked with kNoSize; setSize and setChecked fill those in later.
    row(position) = Row{data,
                        static_cast<std::uint32_t>(path.size()),
                        static_cast<std::uint32_t>(rootLength),
                        false,
                        kNoSize,
                        id};
    if (m_observer != nullptr) {
        m_observer->junkRowsAppended(position);
    }
    return position;
}

void JunkList::clear() {
    m_rows.clear();
    m_arena.clear();
    m_arenaNext = nullptr;
    m_arenaLeft = 0;
    m_count = 0;
    m_selected = 0;
    if (m_observer != nullptr) {
        m_observer->junkListCleared();
    }
}

int JunkList::removeRows(
    const std::function<bool(std::string_view path, std::size_t rootLength)>& picks) {
    int kept = 0;
    int selected = 0;
    // Kept rows move down and keep their order. For example, removing row 2 of 4 moves row 3 to 2
    // and row 4 to 3. The selection follows its row, or becomes 0 when that row is removed.
    for (int position = 1; position <= m_count; ++position) {
        // Taken by value before the write below; since kept never passes position, no row that is
        // still to be read gets overwritten.
        const Row current = row(position);
        if (picks(current.path(), current.rootLength)) {
            continue;
        }
        row(++kept) = current;
        if (position == m_selected) {
            selected = kept;
        }
    }
    const int removed = m_count - kept;
    // When nothing is removed, the list and the observer are left alone.
    if (removed == 0) {
        return 0;
    }
    // The paths of the rows that went stay in the arena until the list is cleared.
    m_count = kept;
    m_selected = selected;
    if (m_observer != nullptr) {
        m_observer->junkRowsRemoved();
    }
    return removed;
}

JunkList::Row& JunkList::row(int position) {
    if (!contains(position)) {
        throw std::out_of_range("no such junk row");
    }
    // Position 1 maps to slot 0 of chunk 0; a position outside 1 to the count throws instead.
    const int index = position - 1;
    return m_rows[index / kRowsPerChunk][index % kRowsPerChunk];
}

const JunkList::Row& JunkList::row(int position) const {
    return const_cast<JunkList*>(this)->row(position);
}

void JunkList::setSize(int position, std::int64_t size) {
    row(position).size = size;
    if (m_observer != nullptr) {
        m_observer->junkRowChanged(position);
    }
}

void JunkList::setChecked(int position, bool checked) {
    row(position).checked = checked;
    if (m_observer != nullptr) {
        m_observer->junkRowChanged(position);
    }
}

void JunkList::setSelected(int position) {
    // Called only for its range check, so an invalid position throws before the selection changes.
    row(position);
    m_selected = position;
    if (m_observer != nullptr) {
        m_observer->junkSelectionChanged(position);
    }
}

}  // namespace sweepwise

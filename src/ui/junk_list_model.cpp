/*
 * Adapts the junk list store to a Qt table. Store positions are 1-based and model rows 0-based, so
 * every access adds one to the row. The store's observer callbacks only record what changed, and
 * changesPending is emitted once per batch. publish() then turns that record into one row
 * insertion and one dataChanged range. Between publishes m_shown lags the store's count, so the
 * view never reads a row it has not been told of. Clearing and removal are the exceptions: they
 * reset the model at once.
 */
#include "ui/junk_list_model.h"

namespace sweepwise {

JunkListModel::JunkListModel(JunkList& junk, QObject* parent)
    : QAbstractTableModel(parent), m_junk(junk) {
    // Registered here and removed in the destructor, so that the store does not call back into a
    // destroyed model.
    m_junk.setObserver(this);
}

JunkListModel::~JunkListModel() {
    m_junk.setObserver(nullptr);
}

void JunkListModel::addColumn(const QString& head) {
    beginInsertColumns({}, int(m_heads.size()), int(m_heads.size()));
    m_heads.append(head);
    endInsertColumns();
}

void JunkListModel::publish() {
    m_pending = false;
    if (m_junk.count() > m_shown) {
        // With 10 rows shown and 25 in the store, model rows 10 to 24 are inserted and m_shown
        // becomes 25.
        beginInsertRows({}, m_shown, m_junk.count() - 1);
        m_shown = m_junk.count();
        endInsertRows();
    }
    // The changed range holds 1-based positions, and 0 means nothing changed. It is cut at the
    // shown rows: positions 3 to 30 with 25 shown send rows 2 to 24 across every column. With no
    // columns there is no cell to name, so nothing is sent.
    if (m_changedFirst > 0 && !m_heads.isEmpty()) {
        const int last = std::min(m_changedLast, m_shown);
        if (m_changedFirst <= last) {
            Q_EMIT dataChanged(index(m_changedFirst - 1, 0),
                               index(last - 1, int(m_heads.size()) - 1));
        }
    }
    // Cleared even when nothing was sent, so a range never carries over into the next batch.
    m_changedFirst = m_changedLast = 0;
}

void JunkListModel::markPending() {
    if (!m_pending) {
        m_pending = true;
        Q_EMIT changesPending();
    }
}

int JunkListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int JunkListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_heads.size());
}

QVariant JunkListModel::data(const QModelIndex& index, int role) const {
    // Model row 0 is store position 1.
    const int position = index.row() + 1;
    if (!index.isValid() || !m_junk.contains(position)) {
        return {};
    }
    if (index.column() == 0) {
        if (role == Qt::DisplayRole) {
            const std::string_view path = m_junk.path(position);
            // Decoded for display only: the row keeps the bytes on disk.
            return QString::fromUtf8(path.data(), qsizetype(path.size()));
        }
        if (role == Qt::CheckStateRole) {
            return m_junk.checked(position) ? Qt::Checked : Qt::Unchecked;
        }
    } else if (index.column() == 1 && role == Qt::DisplayRole) {
        const std::int64_t size = m_junk.size(position);
        // A row with no known size shows an empty cell rather than a number.
        return size == JunkList::kNoSize ? QString() : QString::number(size);
    }
    return {};
}

bool JunkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int position = index.row() + 1;
    if (role != Qt::CheckStateRole || index.column() != 0 || !m_junk.contains(position)) {
        return false;
    }
    // Any value other than Qt::Checked, Qt::PartiallyChecked included, unticks the row.
    m_junk.setChecked(position, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags JunkListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant JunkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_heads.size()) {
        return m_heads[section];
    }
    return {};
}

void JunkListModel::junkRowsAppended(int) {
    markPending();
}

void JunkListModel::junkRowChanged(int position) {
    if (position > m_shown) {
        return;  // the view reads it when the row is published
    }
    // Widens the range: changes at 7 and then 3 give positions 3 to 7.
    m_changedFirst = m_changedFirst == 0 ? position : std::min(m_changedFirst, position);
    m_changedLast = std::max(m_changedLast, position);
    markPending();
}

void JunkListModel::junkSelectionChanged(int) {
    markPending();
}

void JunkListModel::junkListCleared() {
    // At once: the rows the view knows of are gone from the store already.
    beginResetModel();
    m_shown = 0;
    m_changedFirst = m_changedLast = 0;
    endResetModel();
}

void JunkListModel::junkRowsRemoved() {
    // Rows left the middle of the list: the view reads them all again, every one published.
    beginResetModel();
    // Every row left in the store is counted as published, so the next publish() inserts none of
    // them a second time.
    m_shown = m_junk.count();
    m_changedFirst = m_changedLast = 0;
    endResetModel();
}

}  // namespace sweepwise

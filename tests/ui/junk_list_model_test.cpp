/*
 * Checks that JunkListModel shows a JunkList to Qt views in batches. Rows appended to the store
 * stay hidden until publish(), which then sends one rowsInserted for the whole range. Tick
 * changes, whether made through setData or directly in the store, reach the view as one merged
 * dataChanged range. A clear of the store is passed on at once as a model reset. Each test runs a
 * QAbstractItemModelTester alongside, so any breach of the model contract also fails the test.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "ui/junk_list_model.h"

using sweepwise::JunkList;
using sweepwise::JunkListModel;

class JunkListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsReachTheViewInBatches();
    void ticksAreReadAndFlippedInTheStore();
    void clearingResetsAtOnce();
};

void JunkListModelTest::rowsReachTheViewInBatches() {
    JunkList junk;
    JunkListModel model(junk);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addColumn(QStringLiteral("path"));
    model.addColumn(QStringLiteral("size"));
    QSignalSpy pending(&model, &JunkListModel::changesPending);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    for (int i = 0; i < 1000; ++i) {
        const int position = junk.append("/t/" + std::to_string(i) + ".tmp");
        junk.setSize(position, i);
    }
    QCOMPARE(model.rowCount(), 0);  // the view hears of them only when they are published
    // A thousand appends raise changesPending once, not once per row.
    QCOMPARE(pending.count(), 1);
    model.publish();
    QCOMPARE(model.rowCount(), 1000);
    QCOMPARE(inserted.count(), 1);
    // The rowsInserted arguments are parent, first and last: a single batch covering rows 0 to
    // 999.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 999);
    QCOMPARE(model.index(999, 0).data().toString(), QStringLiteral("/t/999.tmp"));
    QCOMPARE(model.index(999, 1).data().toString(), QStringLiteral("999"));

    junk.append("/t/no-size");
    model.publish();
    // A row whose size was never set shows an empty size cell, not 0.
    QCOMPARE(model.index(1000, 1).data().toString(), QString());
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("size"));
}

void JunkListModelTest::ticksAreReadAndFlippedInTheStore() {
    JunkList junk;
    JunkListModel model(junk);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addColumn(QStringLiteral("path"));
    model.addColumn(QStringLiteral("size"));
    for (int i = 0; i < 10; ++i) {
        junk.append("/t/" + std::to_string(i));
    }
    model.publish();
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // View row 3 is store position 4: the store counts from 1, the view from 0.
    QVERIFY(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(junk.checked(4));
    junk.setChecked(9, true);  // 1-based: the view's row 8
    // The store change is visible to data() at once, before publish, even though the signal waits
    // for it.
    QCOMPARE(model.index(8, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    model.publish();
    // Both changes reach the view as one range.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 8);
    // Only column 0 carries a tick, so the same setData on column 1 is refused.
    QVERIFY(!model.setData(model.index(3, 1), Qt::Checked, Qt::CheckStateRole));
}

void JunkListModelTest::clearingResetsAtOnce() {
    JunkList junk;
    JunkListModel model(junk);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addColumn(QStringLiteral("path"));
    junk.append("/a");
    junk.append("/b");
    model.publish();
    junk.setChecked(2, true);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    junk.clear();
    // clear() resets the model at once, without waiting for publish.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    junk.append("/c");
    model.publish();  // the change to the row that went with the clear is not told
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("/c"));
}

QTEST_GUILESS_MAIN(JunkListModelTest)
#include "junk_list_model_test.moc"

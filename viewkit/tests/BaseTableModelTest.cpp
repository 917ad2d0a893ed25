/*
 * Exercises BaseTableModel without a view: check marks, reloads, the filler column, flags, row
 * swaps and drops, and the clipboard copy. The helpers build a header whose last item is the empty
 * filler, and a log that writes model signals down as short strings, so a test can compare their
 * exact order. Tests on checks start from five rows with check boxes in column 1; the others build
 * a model of their own. A log records from its construction on, so it is created after the rows
 * are loaded and before the step under test.
 */
#include "TableTestRows.h"
#include "viewkit/table/BaseTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItem>
#include <gtest/gtest.h>
#include <functional>

using namespace tabletest;

namespace {

// Two titles give three columns, since the filler is the last header item. Tests that count
// columns or address the filler rely on this extra one.
QList<QStandardItem*> headerItems(const QStringList& titles)
{
    QList<QStandardItem*> items;
    for (const QString& title : titles)
        items.append(new QStandardItem(title));
    items.append(new QStandardItem());   // filler
    return items;
}

// Check marks, model signals and resets, in the order the model sends them.
class SignalLog
{
public:
    // The lambdas run directly inside the emitting call, so the list keeps the order of emission.
    // A bool goes through arg() as a number: checking row 2 is logged as "row(2,1)" and unchecking
    // it as "row(2,0)".
    explicit SignalLog(BaseTableModel& model)
    {
        QObject::connect(&model, &BaseTableModel::modelCheckAllChanged, &m_context,
                         [this](bool checked) { events << QString("all(%1)").arg(checked); });
        QObject::connect(&model, &BaseTableModel::modelCheckChanged, &m_context,
                         [this](int row, bool checked) {
                             events << QString("row(%1,%2)").arg(row).arg(checked);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             events << QString("data(%1,%2-%3,%4)")
                                           .arg(top.row())
                                           .arg(top.column())
                                           .arg(bottom.row())
                                           .arg(bottom.column());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this]() { events << "reset"; });
    }
    QStringList events;

private:
    // Receiver context of the connections above, whose lambdas capture this. Being declared after
    // events, it is destroyed first, so a model that outlives the log can no longer call into a
    // dead list.
    QObject m_context;
};

// An 'x' becomes true and other characters false: "..x.." gives five states with just row 2
// checked.
QList<bool> states(const QString& pattern)
{
    QList<bool> out;
    for (QChar c : pattern)
        out.append(c == 'x');
    return out;
}

// Five rows with the check boxes in column 1 and the rows known by column 0.
struct FiveCheckableRows
{
    FiveCheckableRows()
    {
        model.setHorHeader(headerItems({"代码", "选择", "名称"}));
        model.setCheckItemColumn(1);
        model.setCheckCompareColumn(0);
        model.setBasicTableData(makeRows({{"600000", "", "a"}, {"600001", "", "b"}, {"600002", "", "c"},
                                          {"600003", "", "d"}, {"600004", "", "e"}}));
    }
    BaseTableModel model;
};

// The rows are a base of their own, so a test body can write model for the fixture's copy, while
// the table of cases below builds new rows for each case without a new fixture.
class CheckedModel : public ::testing::Test, public FiveCheckableRows
{
};

struct CheckCase
{
    const char* name;
    std::function<void(BaseTableModel&)> act;
    const char* states;   // x checked, . unchecked
    QStringList events;
};

} // namespace

TEST_F(CheckedModel, CheckOperationsSetStatesAndSignalInOrder)
{
    const QString column = "data(0,1-4,1)";
    // The event lists pin down how the calls work. checkRowOnly(2, true) first sets all rows to
    // the opposite, "all(0)", then the one row, "row(2,1)", and reports the column once at the
    // end. With false it runs the other way round and leaves row 2 as the single unchecked one.
    const CheckCase cases[] = {
        {"checkAllRow", [](BaseTableModel& m) { m.checkAllRow(true); }, "xxxxx", {"all(1)", column}},
        {"checkAllRowReverse once", [](BaseTableModel& m) { m.checkAllRowReverse(); }, "xxxxx",
         {"all(1)", column}},
        {"checkAllRowReverse three times with single rows between",
         [](BaseTableModel& m) {
             // The reverse flips the state last set for all rows and does not look at single rows.
             // After the first call checks all, row 1 is unchecked, yet the second call still goes
             // to "all(0)"; checking row 3 likewise does not stop the third from going to
             // "all(1)".
             m.checkAllRowReverse();
             m.checkRow(1, false);
             m.checkAllRowReverse();
             m.checkRow(3, true);
             m.checkAllRowReverse();
         },
         "xxxxx",
         {"all(1)", column, "row(1,0)", "data(1,1-1,1)", "all(0)", column, "row(3,1)", "data(3,1-3,1)",
          "all(1)", column}},
        {"checkRow", [](BaseTableModel& m) { m.checkRow(2, true); }, "..x..",
         {"row(2,1)", "data(2,1-2,1)"}},
        {"checkRowOnly checked", [](BaseTableModel& m) { m.checkRowOnly(2, true); }, "..x..",
         {"all(0)", "row(2,1)", column}},
        {"checkRowOnly unchecked", [](BaseTableModel& m) { m.checkRowOnly(2, false); }, "xx.xx",
         {"all(1)", "row(2,0)", column}},
        {"checkRowReverse twice",
         [](BaseTableModel& m) {
             m.checkRowReverse(4);
             m.checkRowReverse(4);
             m.checkRowReverse(0);
         },
         "x....", {"row(4,1)", "data(4,1-4,1)", "row(4,0)", "data(4,1-4,1)", "row(0,1)", "data(0,1-0,1)"}},
        {"rows out of range",
         [](BaseTableModel& m) {
             // With five rows the valid range is 0 to 4. Rows 5 and -1 must neither change a state
             // nor emit a signal, and checkRowOnly must not touch the other rows before it
             // refuses.
             m.checkRow(5, true);
             m.checkRow(-1, true);
             m.checkRowOnly(5, true);
             m.checkRowOnly(-1, false);
             m.checkRowReverse(5);
             m.checkRowReverse(-1);
         },
         ".....", {}},
        {"check state role on the check column",
         [](BaseTableModel& m) { m.setData(m.index(3, 1), Qt::Checked, Qt::CheckStateRole); }, "...x.",
         {"row(3,1)", "data(3,1-3,1)", "data(3,1-3,1)"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case keeps marks, and the state the reverse call flips, from
        // leaking into the next one. The reference named model hides the fixture's own until the
        // loop ends.
        FiveCheckableRows fresh;
        BaseTableModel& model = fresh.model;
        SignalLog log(model);
        c.act(model);
        EXPECT_EQ(model.getAllRowCheck(), states(c.states));
        EXPECT_EQ(log.events, c.events);
        // The view reads the marks through the check state role, so that role has to agree with
        // getAllRowCheck, row by row.
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(model.data(model.index(row, 1), Qt::CheckStateRole).toInt(),
                      c.states[row] == 'x' ? Qt::Checked : Qt::Unchecked);
    }
    // This is the fixture's model again. With all its rows checked, a false for -1 and 5 can come
    // only from the range check.
    model.checkAllRow(true);
    EXPECT_FALSE(model.getRowCheck(-1));
    EXPECT_FALSE(model.getRowCheck(5));
}

TEST_F(CheckedModel, WithoutCheckColumnNothingIsCheckedOrSignalled)
{
    // Column -1 switches checking off: the calls below leave no mark and no signal, and column 1
    // loses its checkable flag.
    model.setCheckItemColumn(-1);
    SignalLog log(model);
    model.checkAllRow(true);
    model.checkAllRowReverse();
    model.checkRow(1, true);
    model.checkRowOnly(1, true);
    model.checkRowReverse(1);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(model.getRowCheck(1));
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
}

TEST_F(CheckedModel, ReloadKeepsChecksOfRowsThatMoved)
{
    model.checkRow(1, true);   // 600001
    model.checkRow(3, true);   // 600003

    // the same count: every cell, filler included, is reported changed; no reset
    SignalLog sameCount(model);
    // The checked codes move from rows 1 and 3 to rows 2 and 0, and the new code 600009 starts
    // unchecked, hence "x.x..". Had the marks stayed with row numbers, the result would be
    // ".x.x.".
    model.setBasicTableData(makeRows({{"600003", "", "d"}, {"600009", "", "z"}, {"600001", "", "b"},
                                      {"600000", "", "a"}, {"600004", "", "e"}}));
    EXPECT_EQ(sameCount.events, QStringList{"data(0,0-4,3)"});
    EXPECT_EQ(model.getAllRowCheck(), states("x.x.."));

    // another count: a reset, and the checks follow the rows again
    SignalLog otherCount(model);
    // Three rows instead of five force the reset. The first log is still connected and records it
    // too, but its events were compared before.
    model.setBasicTableData(makeRows({{"600001", "", "b"}, {"600008", "", "y"}, {"600003", "", "d"}}));
    EXPECT_EQ(otherCount.events, QStringList{"reset"});
    EXPECT_EQ(model.getAllRowCheck(), states("x.x"));

    // Clearing removes the marks together with the rows, so the list of states is empty and not a
    // list of false values.
    model.clearModelData();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.getAllRowCheck().isEmpty());
}

TEST_F(CheckedModel, WithoutCompareColumnAllRowsShareOneIdentity)
{
    model.setCheckCompareColumn(-1);
    model.checkRow(2, true);
    // No column tells the rows apart now, so the single mark on row 2 is found again for each of
    // the four new rows.
    model.setBasicTableData(textRows(4, 3));
    EXPECT_EQ(model.getAllRowCheck(), states("xxxx"));
}

TEST(BaseTableModel, FillerColumnShowsNothingAndRefusesEdits)
{
    BaseTableModel model;
    model.setHorHeader(headerItems({"代码", "名称"}));
    // One alignment for three columns: column 0 gets it, and column 1, past the end of the list,
    // must answer with an invalid value.
    model.setModelAlign({Qt::AlignLeft | Qt::AlignVCenter});
    // The third cell lies under the filler column 2. If the model asked the row object for it,
    // "hidden" would show up in the checks below.
    auto* row = new TestRow({"600000", "浦发银行", "hidden"});
    model.setBasicTableData({QSharedPointer<BaseTableData>(row)});

    ASSERT_EQ(model.columnCount(), 3);
    for (int role : {Qt::DisplayRole, Qt::TextAlignmentRole, Qt::InitialSortOrderRole, Qt::UserRole})
        EXPECT_FALSE(model.data(model.index(0, 2), role).isValid()) << role;
    // The filler refuses the edit before the row object hears of it, which the count of 0 attempts
    // proves.
    EXPECT_FALSE(model.setData(model.index(0, 2), "x"));
    EXPECT_EQ(row->editAttempts, 0);

    // an ordinary column reports the edit handled even though the row object refused it
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(0, 1), "x"));
    EXPECT_EQ(row->editAttempts, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("浦发银行"));

    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // Valid sections are 0 to 2, filler included. Reading 3 or -1 gives an invalid value, and
    // writing to 3 returns false.
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.setHeaderData(3, Qt::Horizontal, "x"));
    EXPECT_TRUE(model.setHeaderData(0, Qt::Horizontal, "证券代码"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("证券代码"));

    // With a single header item that column is the filler, so even column 0 shows nothing although
    // the rows hold text.
    BaseTableModel fillerOnly;
    fillerOnly.setHorHeader({new QStandardItem()});
    fillerOnly.setBasicTableData(textRows(2, 2));
    EXPECT_EQ(fillerOnly.columnCount(), 1);
    EXPECT_FALSE(fillerOnly.data(fillerOnly.index(0, 0)).isValid());
}

TEST(BaseTableModel, DefaultRowObjectAndFlags)
{
    BaseTableModel model;
    model.setHorHeader(headerItems({"a", "b"}));
    model.setBasicTableData({QSharedPointer<BaseTableData>::create(), QSharedPointer<BaseTableData>::create()});
    // A plain BaseTableData answers with its row number in both cells asked: row 1 gives 1 in
    // column 0 as well as in column 1.
    EXPECT_EQ(model.data(model.index(1, 0)).toInt(), 1);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::InitialSortOrderRole).toInt(), 1);
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ForegroundRole).isValid());
    // 33 is ItemIsSelectable (1) plus ItemIsEnabled (32). Moving adds drag (4) and drop (8), which
    // makes 45, and the check column adds ItemIsUserCheckable (16), which makes 61.
    EXPECT_EQ(int(model.flags(model.index(0, 0))), 33);
    EXPECT_EQ(int(model.flags(QModelIndex())), 0);

    model.setMoveEnable(true);
    model.setCheckItemColumn(1);
    EXPECT_EQ(int(model.flags(model.index(0, 0))), 33 | 4 | 8);
    EXPECT_EQ(int(model.flags(model.index(0, 1))), 33 | 4 | 8 | 16);
    EXPECT_TRUE(model.supportedDropActions().testFlag(Qt::MoveAction));
}

TEST(BaseTableModel, SwapAndDropOfRows)
{
    BaseTableModel model;
    model.setHorHeader(headerItems({"a", "b"}));
    model.setCheckItemColumn(0);
    model.setBasicTableData(textRows(4, 2));
    model.setMoveEnable(true);
    model.checkRow(0, true);

    // Refused swaps: a row with itself, even through different columns, an invalid index, and row
    // 4, for which a model of four rows gives an invalid index.
    EXPECT_FALSE(model.swapModelData(model.index(1, 0), model.index(1, 1)));
    EXPECT_FALSE(model.swapModelData(model.index(1, 0), QModelIndex()));
    EXPECT_FALSE(model.swapModelData(model.index(1, 0), model.index(4, 0)));
    EXPECT_EQ(columnTexts(&model, 0), QStringList({"r0c0", "r1c0", "r2c0", "r3c0"}));

    // The caller owns the returned mime data, hence the unique_ptr. It carries the source row and
    // column as decimal text, and an empty index list gives null.
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(0, 1)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->data("row"), QByteArray("0"));
    EXPECT_EQ(dragged->data("col"), QByteArray("1"));
    EXPECT_FALSE(model.mimeData({}));

    QMimeData foreign;
    foreign.setText("r9");
    // Each entry spoils one condition of the drop that succeeds further down; the rows must stay
    // in place each time.
    const struct
    {
        const char* name;
        const QMimeData* data;
        Qt::DropAction action;
        QModelIndex target;
    } refused[] = {
        {"no data", nullptr, Qt::MoveAction, model.index(2, 0)},
        {"without row and col", &foreign, Qt::MoveAction, model.index(2, 0)},
        {"copy action", dragged.get(), Qt::CopyAction, model.index(2, 0)},
        {"between rows", dragged.get(), Qt::MoveAction, QModelIndex()},
    };
    for (const auto& drop : refused) {
        SCOPED_TRACE(drop.name);
        EXPECT_FALSE(model.dropMimeData(drop.data, drop.action, -1, -1, drop.target));
        EXPECT_EQ(columnTexts(&model, 0), QStringList({"r0c0", "r1c0", "r2c0", "r3c0"}));
    }

    // Row and column of -1 with a valid target is how Qt reports a drop right on an item. The drop
    // swaps rows 0 and 2 and leaves row 1 where it is; an insert would have given r1, r2, r0, r3.
    EXPECT_TRUE(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(2, 0)));
    EXPECT_EQ(columnTexts(&model, 0), QStringList({"r2c0", "r1c0", "r0c0", "r3c0"}));
    // the check mark moves with its row
    EXPECT_EQ(model.getAllRowCheck(), states("..x."));
}

TEST(BaseTableModel, CopiesHeaderAndRowsTabSeparated)
{
    QClipboard* clipboard = QApplication::clipboard();
    BaseTableModel model;
    model.setHorHeader(headerItems({"代码", "名称", "价格"}));
    model.setBasicTableData(makeRows({{"600000", "浦发银行", 7.5}, {"000001", "平安银行", 10}}));

    model.copyAllDataToClipboard(QModelIndex(), QModelIndex());
    // The filler is left out: three cells per line, each with its tab, and none for the fourth
    // column.
    EXPECT_EQ(clipboard->text(), QStringLiteral("代码\t名称\t价格\t\r\n"
                                                "600000\t浦发银行\t7.5\t\r\n"
                                                "000001\t平安银行\t10\t\r\n"));

    // a valid from and to bound the copy, both cells included
    model.copyAllDataToClipboard(model.index(0, 1), model.index(1, 2));
    EXPECT_EQ(clipboard->text(), QStringLiteral("名称\t价格\t\r\n浦发银行\t7.5\t\r\n平安银行\t10\t\r\n"));
    // The marker text shows whether the clipboard was written. A range whose start lies behind its
    // end leaves it alone, and so does the model without a header below.
    clipboard->setText("kept");
    model.copyAllDataToClipboard(model.index(1, 2), model.index(0, 1));
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));

    BaseTableModel headless;
    headless.setBasicTableData(textRows(2, 2));
    headless.copyAllDataToClipboard(QModelIndex(), QModelIndex());
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

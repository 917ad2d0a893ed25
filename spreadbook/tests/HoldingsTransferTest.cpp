/*
 * Runs a TZ_QryHold tab against an in-memory FakeStore and checks which holdings its table shows
 * and how ticked ones move to a target position. The fixture seeds the store, and make() builds
 * the tab on callbacks that read and write that same store, so a test changes the store and sees
 * the effect at the tab's next reload. make() has to run before any helper that touches the tab,
 * and a transfer needs a current position, a target and a tick. Rows are looked up by code,
 * because the model keeps the store's order while the view sorts.
 */
#include "CombTestSupport.h"
#include "CombWorld.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "deskwidgets/record/TcTableView.h"
#include "include/SnapshotRecords.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/tabs/TZ_QryHold.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include <QRegularExpression>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimerEvent>
#include <cstring>
#include <map>

using namespace comb;
using namespace combtest;

namespace {

// Copies the records into one new[] block whose ownership passes to the caller. The copy is
// bytewise, so Record must be a plain struct without owning members.
template <typename Record>
bool handOut(const std::vector<Record>& list, char** records, int* count)
{
    *records = nullptr;
    *count = 0;
    // An empty list gives false, a null pointer and a zero count. To the tab, a position without
    // holdings therefore answers like a failed query, and there is no block to release.
    if (list.empty())
        return false;
    *records = new char[list.size() * sizeof(Record)];
    std::memcpy(*records, list.data(), list.size() * sizeof(Record));
    *count = int(list.size());
    return true;
}

// The id is copied without a length check, so it must fit its field together with the terminator.
// Fields not set here stay zero.
ArbPositionRecord position(const char* id, int status = 0)
{
    ArbPositionRecord record;
    // Clearing the whole struct covers its padding too, so the bytewise copies made later have
    // defined contents.
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.id, id);
    record.status = status;
    return record;
}

ComInfoRecord combination(const char* id, int status = 0)
{
    ComInfoRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.id, id);
    record.status = status;
    return record;
}

// Price, profit and market value are the same whatever the quantity, and the row test expects
// exactly these numbers: 101000, 12.5 and 1010.0.
ComTradeHoldInfo holding(const char* code, std::int64_t quantity, int exchange = 1)
{
    ComTradeHoldInfo record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, code);
    std::strcpy(record.name, "name");
    std::strcpy(record.fundAccount, "A1");
    std::strcpy(record.holderId, "H1");
    record.exchange = exchange;
    record.direction = 1;
    record.quantity = quantity;
    record.costPrice = 101000;
    record.profit = 12.5;
    record.marketValue = 1010.0;
    record.tradeType = 1;
    return record;
}

// The position manager as the tab sees it, with what the tab asked of it.
struct FakeStore
{
    // The order matters: it is handed out unchanged, and the refusal test reaches 00000001 as
    // positions[1].
    std::vector<ArbPositionRecord> positions;
    // Both maps are keyed by position id. Looking up an unknown id with operator[] adds an empty
    // list, which handOut then reports as false.
    std::map<std::string, std::vector<ComInfoRecord>> combinations;
    std::map<std::string, std::vector<ComTradeHoldInfo>> holdings;
    // Each switch makes one step of a transfer fail while the others keep working, so a refusal
    // can be tied to that step.
    bool createSucceeds = true;
    bool accountSucceeds = true;
    bool transferSucceeds = true;

    // Counts every call for holdings, even one that finds nothing, so a test can tell whether the
    // tab polled.
    int holdingQueries = 0;
    std::vector<std::string> created;
    std::string accountGiven;
    struct Transfer
    {
        std::string from, fromCom, to, toCom;
        std::vector<ComCancelItem> items;
    };
    // Attempts are listed here even when the store refuses them.
    std::vector<Transfer> transfers;

    // The callbacks capture this, so the store must outlive the tab and stay at its address.
    // Changes to its fields take effect at the next call; a copy of the store does not redirect
    // callbacks already made.
    TZ_QryHold::StoreCalls calls()
    {
        TZ_QryHold::StoreCalls c;
        c.positions = [this](const std::string&, int, char** records, int* count) {
            return handOut(positions, records, count);
        };
        // Copies a whole ArbPositionRecord, so the caller's buffer must be at least that large.
        // When no id matches, the buffer is left untouched.
        c.position = [this](const std::string&, const std::string& id, char* record) {
            for (const ArbPositionRecord& p : positions) {
                if (id == p.id) {
                    std::memcpy(record, &p, sizeof p);
                    return true;
                }
            }
            return false;
        };
        c.combinations = [this](const std::string&, const std::string& id, int, char** records, int* count) {
            return handOut(combinations[id], records, count);
        };
        c.holdings = [this](const std::string&, const std::string& id, char** records, int* count) {
            ++holdingQueries;
            return handOut(holdings[id], records, count);
        };
        // The new id is the position's id plus "-01", so 00000003 gets 00000003-01. It is also
        // added to combinations, so a later query finds it; a failed creation leaves the store
        // unchanged.
        c.createCombination = [this](const std::string&, const std::string& id, int, std::string& comId,
                                     const std::string&) {
            if (!createSucceeds)
                return false;
            comId = id + "-01";
            created.push_back(id);
            combinations[id].push_back(combination(comId.c_str()));
            return true;
        };
        // The account is noted before the result is decided, and a null entry fails even with
        // accountSucceeds set.
        c.setAccount = [this](const std::string&, const std::string&, const std::string&,
                              const CTZTradeAccountEntry* entry) {
            accountGiven = entry && entry->account ? std::string(entry->account->fundAccount) : std::string("<none>");
            return accountSucceeds && entry != nullptr;
        };
        // On success, moves the first holding with a matching code and its full quantity; the
        // item's market and direction play no part.
        c.transfer = [this](const std::string&, const std::string& from, const std::string& fromCom,
                            const std::string& to, const std::string& toCom, const std::vector<ComCancelItem>& items) {
            transfers.push_back({from, fromCom, to, toCom, items});
            if (transferSucceeds) {
                for (const ComCancelItem& item : items) {
                    // Adding a key to a std::map does not move existing values, so this reference
                    // stays valid when holdings[to] creates a new entry.
                    auto& list = holdings[from];
                    for (auto it = list.begin(); it != list.end(); ++it) {
                        if (std::strcmp(it->code, item.code) == 0) {
                            holdings[to].push_back(*it);
                            // erase() invalidates the iterator, so the loop must end right after
                            // it.
                            list.erase(it);
                            break;
                        }
                    }
                }
            }
            return transferSucceeds;
        };
        return c;
    }
};

class HoldingsTransferTest : public CombWorld
{
protected:
    void SetUp() override
    {
        CombWorld::SetUp();
        // Deliberately out of order, so tests can tell the store's order from a sorted one. Just
        // 00000001 starts with a combination and holdings, which makes the other two targets that
        // need a combination created.
        store.positions = {position("00000003"), position("00000001"), position("00000002")};
        store.combinations["00000001"] = {combination("00000001-01")};
        // Also unsorted: the model has 600036 in row 0, while the view shows 000001 first. 000001
        // is on exchange 2, the others on 1.
        store.holdings["00000001"] = {holding("600036", 300), holding("600000", 100), holding("000001", 200, 2)};
    }
    void make()
    {
        tab = std::make_unique<TZ_QryHold>(nullptr, store.calls());
        tab->resize(580, 295);
        // The tab must be visible, since its timer does not reload a hidden one.
        tab->show();
        testkit::processEvents();
    }
    QStringList targets() const
    {
        QStringList out;
        for (int i = 0; i < tab->targetBox()->count(); ++i)
            out << tab->targetBox()->itemText(i);
        return out;
    }
    // Emits the signal directly, which makes the tab refill its target list without a mouse event.
    void pressTarget() { emit static_cast<TZ_QComboBox*>(tab->targetBox())->clicked(); }
    // The codes of the rows as the view shows them, with their ticks.
    QStringList shownRows() const
    {
        // Reads through the view's own model, so rows come in sorted order. Column 2 holds the
        // code and column 0 the tick, and a ticked code gets a trailing "*".
        QStringList out;
        QAbstractItemModel* shown = tab->tableView()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            const QString code = shown->index(row, 2).data().toString();
            const bool ticked = shown->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            out << code + (ticked ? "*" : "");
        }
        return out;
    }
    // Gives the row in the unsorted model, not in the view. The comparison relies on the code
    // being the first field of the row's record. An absent code gives -1.
    int modelRowOf(const char* code) const
    {
        for (int row = 0; row < tab->model()->rowCount(); ++row) {
            if (std::strcmp(tab->model()->getItemData(row), code) == 0)
                return row;
        }
        return -1;
    }
    // The code must be in the table, or checkRow gets -1.
    void tick(const char* code) { tab->model()->checkRow(modelRowOf(code), true); }
    // Returns the texts of the boxes shown, in order. The answerer has to exist before the click,
    // because a modal box holds up click() until something answers it.
    QStringList transfer(bool confirm = true)
    {
        LibraryBoxAnswerer answerer(confirm);
        tab->findChild<QPushButton*>("btnAdjust")->click();
        return answerer.texts;
    }

    // Declared before tab so that it is destroyed after it; the tab's callbacks point into this
    // object.
    FakeStore store;
    std::unique_ptr<TZ_QryHold> tab;
};

} // namespace

TEST_F(HoldingsTransferTest, WithoutAPositionTheTableIsEmptyAndTransferDoesNothing)
{
    make();
    EXPECT_EQ(tab->model()->rowCount(), 0);
    EXPECT_EQ(store.holdingQueries, 0);
    // With no current position, the click ends without even a message box.
    EXPECT_TRUE(transfer().isEmpty());
    EXPECT_TRUE(store.transfers.empty());
    // the first entry is the manager's first position, in its own order
    EXPECT_EQ(targets(), QStringList{"00000003"});
}

TEST_F(HoldingsTransferTest, RowsCarryTheHoldingAndTheViewSortsByCode)
{
    make();
    tab->setPosition("00000001");
    ASSERT_EQ(tab->model()->rowCount(), 3);
    EXPECT_EQ(shownRows(), (QStringList{"000001", "600000", "600036"}));
    PosHoldRecord row;
    // The row is raw bytes, so it is copied into a record instead of being read through a cast
    // pointer.
    std::memcpy(&row, tab->model()->getItemData(modelRowOf("600036")), sizeof row);
    // Unary plus here, like the local copies of the doubles below, passes a value, so EXPECT_EQ
    // binds no reference to a field that may be unaligned.
    EXPECT_EQ(+row.quantity, 300);
    EXPECT_EQ(+row.costPrice, 101000);
    const double marketValue = row.marketValue;
    const double profit = row.profit;
    EXPECT_EQ(marketValue, 1010.0);
    EXPECT_EQ(profit, 12.5);
    EXPECT_STREQ(row.fundAccount, "A1");
    EXPECT_STREQ(row.holderId, "H1");
    EXPECT_EQ(+row.exchange, 1);
    EXPECT_EQ(+row.lastPrice, 0);   // no market server: nothing is cached

    // a 64-character id is cut at 63
    const std::string longId(64, '7');
    tab->setPosition(longId.c_str());
    EXPECT_EQ(std::string(tab->positionId()), longId.substr(0, 63));
    tab->setPosition(nullptr);
    EXPECT_EQ(tab->model()->rowCount(), 0);
}

TEST_F(HoldingsTransferTest, TheLastPriceComesOnlyFromOneCachedSnapshotOfTheCode)
{
    // holdRecord is static, so this test needs neither make() nor a tab.
    const ComTradeHoldInfo hold = holding("600000", 100);
    CTZDCM_struStockMarketData snapshots[2];
    std::memset(snapshots, 0, sizeof snapshots);
    std::strcpy(snapshots[0].code, "600000");
    snapshots[0].last = 105000;
    snapshots[0].preClose = 100000;
    std::strcpy(snapshots[1].code, "600000");
    snapshots[1].last = 106000;
    // Keeps the prices and changes just the code, so a missing code check would show up as 105000
    // instead of 0.
    CTZDCM_struStockMarketData other = snapshots[0];
    std::strcpy(other.code, "600036");
    struct Case
    {
        const CTZDCM_struStockMarketData* snapshots;
        int count;
        std::int64_t last;
        std::int64_t preClose;
    } cases[] = {
        {nullptr, 0, 0, 0}, {snapshots, 0, 0, 0}, {snapshots, 2, 0, 0}, {&other, 1, 0, 0}, {snapshots, 1, 105000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A price is taken when the count is exactly one and the code matches. Two snapshots give
        // 0 although both are for 600000, and a count of zero gives 0 even with a valid pointer.
        const PosHoldRecord row = TZ_QryHold::holdRecord(hold, c.snapshots, c.count);
        EXPECT_EQ(+row.lastPrice, c.last);
        EXPECT_EQ(+row.preClose, c.preClose);
    }
}

TEST_F(HoldingsTransferTest, TheTargetBoxNeverListsTheCurrentPosition)
{
    make();
    tab->setPosition("00000001");
    // The list is rebuilt on the press and sorted: the store's order is 3, 1, 2, yet 00000002
    // comes before 00000003.
    pressTarget();
    EXPECT_EQ(targets(), (QStringList{"00000002", "00000003"}));
    // Index 1 is 00000003. The second press rebuilds the list and must keep that choice.
    tab->targetBox()->setCurrentIndex(1);
    pressTarget();
    EXPECT_EQ(tab->targetBox()->currentText(), "00000003");
    // choosing as current the position the box shows empties the box
    tab->setPosition("00000003");
    EXPECT_EQ(tab->targetBox()->count(), 0);
    pressTarget();
    EXPECT_EQ(targets(), (QStringList{"00000001", "00000002"}));
    // deleting the shown target, or all, empties the box; another changes nothing
    tab->targetBox()->setCurrentIndex(0);
    // 00000002 is listed but not selected, so the box keeps both entries; 00000001 is the selected
    // one and empties it.
    tab->onPositionDeleted(false, "00000002");
    EXPECT_EQ(tab->targetBox()->count(), 2);
    tab->onPositionDeleted(false, "00000001");
    EXPECT_EQ(tab->targetBox()->count(), 0);
    // Refills the box first, or the check after deleting everything would pass on a box that was
    // already empty.
    pressTarget();
    tab->onPositionDeleted(true, nullptr);
    EXPECT_EQ(tab->targetBox()->count(), 0);
}

TEST_F(HoldingsTransferTest, TransferRefusalsLeaveTicksAndTableAsTheyWere)
{
    make();
    tab->setPosition("00000001");
    pressTarget();
    tab->targetBox()->setCurrentText("00000002");

    // nothing ticked
    EXPECT_EQ(transfer(), QStringList{"没有可划转的数据！"});
    tick("600000");
    // Each case disturbs one thing. The source is refused by its position's status, the target by
    // its combination's status. 00000002 has no combination of its own, so the last three cases
    // reach creation, account and transfer in turn.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"source closing", [&] { store.positions[1].status = 4; }, "开始平仓后品种不可以调出委托！"},
        {"source unknown", [&] { store.positions[1] = position("00000009"); }, "获取头寸信息失败！"},
        {"source without combination", [&] { store.combinations.erase("00000001"); }, "获取源组合信息失败！"},
        {"target closing", [&] { store.combinations["00000002"] = {combination("00000002-01", 5)}; },
         "开始平仓的头寸不可以调入委托！"},
        {"no combination made", [&] { store.createSucceeds = false; }, "创建目的头寸组合失败！"},
        {"no account given", [&] { store.accountSucceeds = false; }, "设置账户信息失败！"},
        {"manager refuses", [&] { store.transferSucceeds = false; }, "划入头寸失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restoring matters for the cases that follow: "no account given" still creates
        // 00000002-01, and with that left in place the next case would not go through creation.
        // Holdings need no restoring, as none of these cases moves one.
        const FakeStore kept = store;
        c.arrange();
        tab->setStoreCalls(store.calls());
        const QStringList boxes = transfer();
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.back(), QString::fromUtf8(c.message)) << boxes.join('|').toStdString();
        // only the manager's refusal comes after the question
        EXPECT_EQ(boxes.size(), std::strcmp(c.what, "manager refuses") == 0 ? 2 : 1);
        // The tick survives each refusal, so the user can correct the cause and try again.
        EXPECT_EQ(shownRows(), (QStringList{"000001", "600000*", "600036"}));
        store.positions = kept.positions;
        store.combinations = kept.combinations;
        store.createSucceeds = store.accountSucceeds = store.transferSucceeds = true;
        tab->setStoreCalls(store.calls());
    }
    // an empty target text, and the current position as target
    tab->targetBox()->clear();
    EXPECT_EQ(transfer(), QStringList{"请选择划入头寸！"});
    // The tab does not list the current position itself, so the entry is added by hand to reach
    // this check.
    tab->targetBox()->addItem("00000001");
    EXPECT_EQ(transfer(), QStringList{"请选择非当前头寸调入！"});
    // an empty table
    tab->targetBox()->clear();
    // A valid target again, so that the empty table is what causes the refusal.
    tab->targetBox()->addItem("00000002");
    store.holdings["00000001"].clear();
    tab->refresh();
    EXPECT_EQ(transfer(), QStringList{"当前无可划转数据！"});
}

TEST_F(HoldingsTransferTest, ATargetWithoutACombinationGetsOneWithTheCurrentFundAccount)
{
    make();
    tab->setPosition("00000001");
    pressTarget();
    tab->targetBox()->setCurrentText("00000003");
    // Ticked rows are model rows 0 and 2. In the view 000001 would come first, so the item order
    // checked below tells the two orders apart.
    tick("600036");
    tick("000001");
    QStringList boxes;
    {
        LibraryBoxAnswerer answerer(true);
        QString title;
        // Runs while the box is open, the one time its title can be read from the active modal
        // widget.
        answerer.duringBox = [&] {
            if (auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget()))
                title = box->titleText();
        };
        tab->findChild<QPushButton*>("btnAdjust")->click();
        boxes = answerer.texts;
        EXPECT_EQ(title, "划转");
    }
    ASSERT_EQ(boxes.size(), 1);
    // the question names what moves: each ticked holding's code and quantity
    EXPECT_TRUE(boxes[0].startsWith("<p style='line-height:120%'><br>当前头寸：00000001<br>划入头寸：00000003<br>划转："))
        << boxes[0].toStdString();
    // [^<]* allows the name between code and quantity but stops at the next tag, so 300 has to
    // belong to 600036 and not to another line.
    EXPECT_TRUE(boxes[0].contains(QRegularExpression(QStringLiteral("<br>划转：600036 [^<]*300股")))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QRegularExpression(QStringLiteral("<br>划转：000001 [^<]*200股")))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("600000"))) << "not ticked";
    EXPECT_TRUE(boxes[0].endsWith("</p>"));
    EXPECT_EQ(store.created, std::vector<std::string>{"00000003"});
    EXPECT_NE(store.accountGiven, "<none>");
    EXPECT_FALSE(store.accountGiven.empty());

    ASSERT_EQ(store.transfers.size(), 1u);
    const FakeStore::Transfer& done = store.transfers[0];
    EXPECT_EQ(done.from, "00000001");
    EXPECT_EQ(done.fromCom, "00000001-01");
    EXPECT_EQ(done.to, "00000003");
    EXPECT_EQ(done.toCom, "00000003-01");
    // in the model's order, code, market and the component's direction
    ASSERT_EQ(done.items.size(), 2u);
    ComCancelItem expected[2];
    // memcmp looks at every byte, so bytes not set below must be zero on this side.
    std::memset(expected, 0, sizeof expected);
    std::strcpy(expected[0].code, "600036");
    expected[0].market = CTZ_TradeManager::TradeExchangeToMarketExchange(1);
    std::strcpy(expected[1].code, "000001");
    expected[1].market = CTZ_TradeManager::TradeExchangeToMarketExchange(2);
    // Direction is taken from the result itself, so the memcmp covers code, market and the
    // remaining bytes.
    expected[0].direction = done.items[0].direction;
    expected[1].direction = done.items[1].direction;
    EXPECT_NE(+expected[0].direction, 0);
    // Different exchanges must map to different markets; otherwise a market given to the wrong
    // item would go unnoticed.
    const int markets[2] = {expected[0].market, expected[1].market};
    EXPECT_NE(markets[0], markets[1]);
    EXPECT_EQ(std::memcmp(done.items.data(), expected, sizeof expected), 0);

    // the table shows the position anew, with no tick left
    EXPECT_EQ(shownRows(), QStringList{"600000"});
    // a declined question moves nothing
    tick("600000");
    // The single box is the question itself; declining it leads to no further message.
    EXPECT_EQ(transfer(false).size(), 1);
    EXPECT_EQ(store.transfers.size(), 1u);
    EXPECT_EQ(shownRows(), QStringList{"600000*"});
}

TEST_F(HoldingsTransferTest, TicksStayOnTheirStocksAcrossAReloadThatBringsANewHolding)
{
    make();
    tab->setPosition("00000001");
    tick("600036");
    ASSERT_EQ(shownRows(), (QStringList{"000001", "600000", "600036*"}));
    // a new holding sorts first and a gone one leaves: every row moves
    store.holdings["00000001"] = {holding("600036", 300), holding("000002", 50, 2), holding("000001", 200, 2)};
    tab->refresh();
    EXPECT_EQ(shownRows(), (QStringList{"000001", "000002", "600036*"}));
    // the timer's reload while shown keeps them too
    store.holdings["00000001"].push_back(holding("000003", 10, 2));
    // Sending the tab its own timer's id triggers the reload at once, without waiting for the
    // interval.
    QTimerEvent event(tab->refreshTimerId());
    QCoreApplication::sendEvent(tab.get(), &event);
    EXPECT_EQ(shownRows(), (QStringList{"000001", "000002", "000003", "600036*"}));
    // and so does "刷新"
    QMenu* menu = tab->tableView()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    store.holdings["00000001"].push_back(holding("000004", 10, 2));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(shownRows(), (QStringList{"000001", "000002", "000003", "000004", "600036*"}));

    // a hidden tab does not poll
    tab->hide();
    // The event is sent again while hidden and must cause no query. Showing the tab then causes
    // exactly one, so it catches up without a timer tick.
    const int queries = store.holdingQueries;
    QCoreApplication::sendEvent(tab.get(), &event);
    EXPECT_EQ(store.holdingQueries, queries);
    tab->show();
    EXPECT_EQ(store.holdingQueries, queries + 1);
}

TEST_F(HoldingsTransferTest, AnotherPositionStartsUntickedAndLongNamesAreCutOnACharacter)
{
    // The same code as a holding of 00000001, so a tick wrongly carried over by code would appear
    // here.
    store.holdings["00000002"] = {holding("600000", 100)};
    // twelve two-byte characters: 24 bytes, one more than the field holds
    const QByteArray longName = win32::toGbk(QStringLiteral("浦发银行浦发银行浦发银行"));
    std::strcpy(store.holdings["00000002"][0].name, longName.constData());
    make();
    tab->setPosition("00000001");
    tick("600000");
    // Setting the position that is already current counts as a reload and keeps the tick.
    tab->setPosition("00000001");
    EXPECT_EQ(shownRows(), (QStringList{"000001", "600000*", "600036"}));
    tab->setPosition("00000002");
    EXPECT_EQ(shownRows(), QStringList{"600000"});
    PosHoldRecord row;
    std::memcpy(&row, tab->model()->getItemData(0), sizeof row);
    // Eleven characters take 22 bytes. Filling all 23 would leave half of the twelfth character at
    // the end.
    EXPECT_EQ(win32::fromGbk(row.name), QStringLiteral("浦发银行浦发银行浦发银"));
}

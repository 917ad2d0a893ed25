/*
 * Drives TZ_QBaseData through loading, code selection, order answers and the ETF list, and checks
 * the result in its fields, the owner's callback counts, the form's widgets and the boxes that
 * come up. Answers come either from the simulated servers, awaited with advanceUntil, or from
 * post, which puts a made-up head into the helper's message queue. The order of the first steps
 * decides the path: with the market login before startLoading the code table is there at once and
 * no retry runs, while with the login after it a retry tick or a code list answer has to bring the
 * table.
 */
#include "EquityDeskFixture.h"
#include "ViewTestSupport.h"
#include "equitydesk/TZ_QBaseData.h"
#include "platform/log/Log.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTextDocument>
#include <QTimerEvent>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// An owner dialog that counts the helper's callbacks.
class Owner : public QWidget, public TZ_QBaseDataOwner
{
public:
    int snapshots = 0;
    int funds = 0;
    int holds = 0;
    int codeTables = 0;
    void onSnapshotArrived() override { ++snapshots; }
    void onCodeTableArrived() override { ++codeTables; }
    void onFundArrived() override { ++funds; }
    void onHoldArrived() override { ++holds; }
};

class BaseDataTest : public EquityDeskFixture
{
protected:
    // The form only holds pointers to the fixture's own widgets, so the helper writes straight
    // into them. The price box gets a high maximum because a QDoubleSpinBox stops at 99.99 by
    // default and would silently clamp a dearer price.
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        form.editStockCode = &codeEdit;
        form.dSpinEntrustPrice = &priceBox;
        priceBox.setMaximum(1000000);
    }

    // Delivers one timer event by hand, without waiting for the interval. The id must be the
    // running timer's, so a helper that has stopped retrying fails here; the assertion leaves only
    // this function, not the test that called it.
    void retryTick(TZ_QBaseData& data)
    {
        ASSERT_TRUE(data.isRetrying());
        QTimerEvent event(data.retryTimerId());
        QCoreApplication::sendEvent(&data, &event);
    }

    // The entry lies in the helper's own table, not in a copy: a test that changes its kind
    // changes what selectCode sees next. Null when the code is not in the table.
    STTZ_SecurityCode* entryOf(TZ_QBaseData& data, const char* code)
    {
        const int index = data.IsValidCode(code);
        return index < 0 ? nullptr : &data.m_pCodeTable[index];
    }

    static void post(TZ_QBaseData& data, UINT message, int id, int result, std::int64_t key = 0)
    {
        // The message carries only the address of the head and is read when events are processed,
        // so the head has to outlive the call. Being static, it is shared by all calls and is
        // cleared and filled again on each.
        static AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = 237;
        head.id = id;
        head.result = result;
        head.requestKey = key;
        PostMessage(win32::handleOf(&data), message, WPARAM(&head), 0);
        testkit::processEvents();
    }

    // Order requests at a price far below the limit-down, which the broker refuses.
    std::int64_t sendRefusedOrders(TZ_QBaseData& data, int count)
    {
        // The vector lives only until the return; setEntrustRequests copies the records, so the
        // helper does not depend on it afterwards. The returned key is the one under which the
        // answer can be read again.
        std::vector<CTZStockReqFun0200> requests(static_cast<size_t>(count));
        for (CTZStockReqFun0200& request : requests)
            EXPECT_EQ(data.PrepareData0200(&request, "600000", 2, 1, 1, 100, 100), 1);
        data.setEntrustRequests(requests.data(), count, count);
        return data.SendEntrustRequest(win32::handleOf(&data));
    }

    static int answerLogCount() { return orderAnswerLogCount(); }

    // The owner stands before its two child widgets, so they are destroyed first and leave its
    // child list. The other way round the owner would delete members that were never allocated
    // with new.
    Owner owner;
    QLineEdit codeEdit{&owner};
    QDoubleSpinBox priceBox{&owner};
    TZ_QEntryForm form;
};

TEST_F(BaseDataTest, HoldingsAndFundAreAskedOnTheTickAfterTheCodeTableArrived)
{
    login();
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_QUICK_ORDER, &owner, &form);
    data.startLoading();
    EXPECT_TRUE(data.isRetrying()) << "no code table yet";
    // The test gives every tick itself: on a slow machine the real 500 ms timer would add one,
    // so the timer is given a day's interval under the same id.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_TRUE(dispatcher->unregisterTimer(data.retryTimerId()));
    // A day is 24 * 3600 * 1000 = 86400000 ms, which still fits an int. Keeping the id lets
    // retryTick's events pass for those of the real timer.
    dispatcher->registerTimer(data.retryTimerId(), 24 * 3600 * 1000, Qt::CoarseTimer, &data);
    EXPECT_EQ(data.fundAccount(), QStringLiteral("880001"));
    // The market server logs in on its own worker, in real time: whichever tick finds the
    // table first loads it and leaves the requests to the next one.
    retryTick(data);
    // The condition is never true, so the wait runs to its limit and gives a wrongly sent request
    // time to be answered before the counts are checked.
    advanceUntil([] { return false; }, 200);
    EXPECT_EQ(owner.holds + owner.funds, 0);
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    // The number of ticks needed depends on when the market login finishes, hence a loop with a
    // limit. It ends with the tick that loaded the table, before any holdings or fund request.
    for (int tick = 0; tick < 5 && data.m_nCodeTableCount == 0; ++tick) {
        retryTick(data);
        advanceUntil([] { return false; }, 200);
        EXPECT_EQ(owner.holds + owner.funds, 0) << "the tick that loads the table asks nothing";
    }
    EXPECT_GT(data.m_nCodeTableCount, 0);
    EXPECT_NE(data.marketServerId(), -1);
    // With the table in place this tick sends both requests and ends the retrying; their answers
    // reach the owner later.
    retryTick(data);
    EXPECT_FALSE(data.isRetrying());
    EXPECT_TRUE(advanceUntil([&] { return owner.holds > 0 && owner.funds > 0; }));
    char* records = nullptr;
    int count = 0;
    data.holdData(records, count);
    // holdData hands out the helper's own buffer, so the caller must not free it.
    EXPECT_EQ(records, reinterpret_cast<char*>(data.m_pHoldData));
}

TEST_F(BaseDataTest, TheCodeListAnswerLoadsTheTableAndTellsTheOwnerOnce)
{
    login();
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_QUICK_ORDER, &owner, &form);
    data.startLoading();
    ASSERT_FALSE(data.codeTableLoaded());
    // no retry tick of the real timer comes in between
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_TRUE(dispatcher->unregisterTimer(data.retryTimerId()));
    dispatcher->registerTimer(data.retryTimerId(), 24 * 3600 * 1000, Qt::CoarseTimer, &data);
    // The login follows startLoading on purpose: the table can now be had, but nothing has told
    // the helper yet.
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    EXPECT_FALSE(data.codeTableLoaded());
    EXPECT_EQ(owner.codeTables, 0);

    post(data, WM_MARKET_ANSWER, DATATYPE_STOCK_CODELIST, 0);
    EXPECT_TRUE(data.codeTableLoaded());
    EXPECT_EQ(owner.codeTables, 1);
    post(data, WM_MARKET_ANSWER, DATATYPE_STOCK_CODELIST, 0);
    // An answer that loads the table does not end the retrying, so this tick is still accepted. It
    // must not report the table a second time.
    retryTick(data);
    EXPECT_EQ(owner.codeTables, 1) << "told once";
}

TEST_F(BaseDataTest, SelectCodeByTypeAndTheSnapshotAnswers)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_QUICK_ORDER, &owner, &form);
    data.startLoading();
    // The market was logged in before startLoading, so the table was loaded in that call and no
    // timer is needed.
    EXPECT_FALSE(data.isRetrying());

    post(data, WM_MARKET_ANSWER, 1101, 0);
    EXPECT_EQ(owner.snapshots, 0) << "a snapshot before any code is dropped";
    EXPECT_FALSE(data.selectCode(QStringLiteral("999999")));

    STTZ_SecurityCode* entry = entryOf(data, "600000");
    ASSERT_NE(entry, nullptr);
    const int type = entry->kind;
    // The kind is checked before anything is stored, so a refused code leaves the code empty and
    // the market at -1. The values on either side show the limits of the refusal: 15 is turned
    // down, while -3 and 16 are accepted and copied to securityType.
    entry->kind = 15;
    EXPECT_FALSE(data.selectCode(QStringLiteral("600000")));
    EXPECT_TRUE(data.code.isEmpty()) << "nothing changed";
    EXPECT_EQ(data.market, -1);
    entry->kind = -3;
    EXPECT_TRUE(data.selectCode(QStringLiteral("600000")));
    EXPECT_EQ(data.securityType, -3);
    entry->kind = 16;
    EXPECT_TRUE(data.selectCode(QStringLiteral("600000")));
    EXPECT_EQ(data.code, QStringLiteral("600000"));
    EXPECT_EQ(data.name, QStringLiteral("浦发银行"));
    EXPECT_EQ(data.market, 1);
    EXPECT_EQ(data.securityType, 16);
    entry->kind = type;

    EXPECT_TRUE(advanceUntil([&] { return owner.snapshots > 0; })) << "the snapshot asked for arrives";
    EXPECT_GT(data.m_nSnapShotCount, 0);
    const int snapshots = owner.snapshots;
    // One condition is broken at a time: first a different type with a good result, then the
    // snapshot type with a failed one.
    post(data, WM_MARKET_ANSWER, 1036, 0);
    post(data, WM_MARKET_ANSWER, 1101, -1);
    EXPECT_EQ(owner.snapshots, snapshots) << "another type or a failed answer does nothing";
}

TEST_F(BaseDataTest, ANewIssueCodePutsItsUpperPriceIntoTheQuickForm)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    RunFast(m_real[TZDCMARKET_STOCK], 4000);
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_QUICK_ORDER, &owner, &form);
    data.startLoading();
    char* records = nullptr;
    int count = 0;
    data.newIssueData(records, count);
    if (count <= 0)
        GTEST_SKIP() << "the simulated market lists no new issue today";
    const auto* issue = reinterpret_cast<const CTZDCM_PurchaseOfNewData*>(records);
    ASSERT_TRUE(data.selectCode(QString::fromLatin1(issue->purchaseCode)));
    // Prices in the record are in 1/10000 yuan: a priceHigh of 123400 has to show as 12.34 in the
    // box.
    EXPECT_DOUBLE_EQ(priceBox.value(), issue->priceHigh / 10000.0);
}

TEST_F(BaseDataTest, OrderAnswersReportTheFirstFailureAndLogEveryOne)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_SWEEP, &owner, &form);
    data.startLoading();
    // Orders are prepared only once this holder lookup succeeds, which takes answers from the
    // server after startLoading.
    ASSERT_TRUE(advanceUntil([&] { return data.GetOperatorHolder(2) == 1; }));
    codeEdit.setText(QStringLiteral("600000"));
    // Starting at 0 makes the later move visible: the end of 600000 is position 6.
    codeEdit.setCursorPosition(0);

    const int logged = answerLogCount();
    ModalCloser closer;
    const std::int64_t key = sendRefusedOrders(data, 2);
    ASSERT_GT(key, 0);
    ASSERT_TRUE(advanceUntil([&] { return !closer.texts.isEmpty(); }));
    // A further wait after the first box, so that a second one for the other refused order would
    // be caught by the count below.
    advanceUntil([] { return false; }, 100);
    ASSERT_EQ(closer.texts.size(), 1) << "one box for the answer";
    ASSERT_EQ(data.m_nEntrustAnsCount, 2);
    const QString first = win32::fromGbk(data.m_pEntrustAns[0].message);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(closer.texts.front().contains(first)) << closer.texts.front().toStdString();
    EXPECT_TRUE(closer.texts.front().contains(QStringLiteral("提示")));
    EXPECT_EQ(answerLogCount(), logged + 2) << "the log gets both";
    EXPECT_EQ(codeEdit.cursorPosition(), 6) << "the sweep form's cursor goes to the end";

    // a head that failed as a whole is still read and reported
    post(data, WM_TRADE_ANSWER, 110200, -1, key);
    // The posted head carries the key of the real request, so its records can still be read
    // although the result is -1. The size check that follows decides, not the wait.
    advanceUntil([&] { return closer.texts.size() > 1; }, 500);
    EXPECT_EQ(closer.texts.size(), 2);

    // an answer the trading core cannot hand out: nothing of the answer before is shown or
    // logged again
    const int boxes = closer.texts.size();
    const int answersLogged = answerLogCount();
    const int skipped = moduleLogCount(skippedAnswerText());
    post(data, WM_TRADE_ANSWER, 110200, 0, kKeyWithoutAnswer);
    // This condition should stay false, so the wait normally uses its whole limit before the
    // counts are compared.
    advanceUntil([&] { return closer.texts.size() > boxes; }, 300);
    EXPECT_EQ(closer.texts.size(), boxes) << "the earlier refusal is not shown again";
    EXPECT_EQ(answerLogCount(), answersLogged);
    // The result was 0, so only the failed read of the answer shows that there is nothing to
    // report; it leaves one line in the module log.
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped + 1);

    // other functions and failed queries are dropped
    const int holds = owner.holds;
    post(data, WM_TRADE_ANSWER, 110302, -1);
    post(data, WM_TRADE_ANSWER, 110303, 0);
    EXPECT_EQ(owner.holds, holds);
}

TEST_F(BaseDataTest, EtfListPopupOrTheMissingListMessage)
{
    login();
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(stock, nullptr);
    RunFast(stock, 4000);
    TZ_QBaseData data;
    data.setOwner(TZ_QBaseData::KIND_QUICK_ORDER, &owner, &form);
    data.startLoading();
    ModalCloser closer;

    data.showEtfList();
    EXPECT_TRUE(closer.classes.isEmpty()) << "nothing without a code";

    data.code = QStringLiteral("600000");
    data.market = 1;
    data.showEtfList();
    // A failed lookup also leaves no ETF code and type 0, so nothing of an ETF remains set for an
    // ordinary share.
    ASSERT_EQ(closer.texts.size(), 1);
    EXPECT_TRUE(closer.texts[0].contains(QStringLiteral("找不到该品种ETF清单！")));
    EXPECT_TRUE(data.etfCode.isEmpty());
    EXPECT_EQ(data.etfType, 0);

    data.code = QStringLiteral("510050");
    data.showEtfList();
    // The closer counts on through the test: entry 0 is the message box from before, entry 1 the
    // popup.
    ASSERT_EQ(closer.classes.size(), 2);
    EXPECT_EQ(closer.classes[1], QStringLiteral("TZ_QEtfListPopup"));
    EXPECT_FALSE(data.etfCode.isEmpty());
    ASSERT_NE(data.etfComponents, nullptr);

    // An empty code in the first component makes the loaded list count as empty, so the message
    // comes up again as the third box in place of the popup.
    data.etfComponents[0].code[0] = '\0';
    data.showLoadedEtfList();
    ASSERT_EQ(closer.texts.size(), 3);
    EXPECT_TRUE(closer.texts[2].contains(QStringLiteral("找不到该品种ETF清单！")));
}

TEST(BaseDataText, RefusalTextsShowAsTheyWereSent)
{
    const QString refusal = QStringLiteral("<b>价格</b> & <a href=\"x\">超出</a>涨跌停");
    const QString boxText = TZ_QBaseData::plainBoxText(refusal);
    // The escaped text must still be taken for rich text. A box that guesses the format would
    // otherwise show it as plain text, with the escapes themselves visible.
    EXPECT_TRUE(Qt::mightBeRichText(boxText));
    QTextDocument document;
    document.setHtml(boxText);
    EXPECT_EQ(document.toPlainText(), refusal);
}

TEST_F(BaseDataTest, EntrustRequestsAreCopiedIntoANewBuffer)
{
    TZ_QBaseData data;
    CTZStockReqFun0200 requests[3];
    std::memset(requests, 0, sizeof requests);
    std::strcpy(requests[1].code, "600000");
    // Two records are copied into room for five; the spare ones, such as index 4, are zeroed.
    data.setEntrustRequests(requests, 2, 5);
    EXPECT_EQ(data.m_nEntrustReqCount, 2);
    EXPECT_EQ(data.m_nEntrustReqCapacity, 5);
    ASSERT_NE(data.m_pEntrustReq, nullptr);
    EXPECT_STREQ(data.m_pEntrustReq[1].code, "600000");
    EXPECT_EQ(data.m_pEntrustReq[4].code[0], '\0');
    // The capacity is the larger of both numbers: 3 records with 1 asked for give 3.
    data.setEntrustRequests(requests, 3, 1);
    EXPECT_EQ(data.m_nEntrustReqCapacity, 3) << "never fewer records than copied";
    // Without a source the count falls to 0, whatever number was passed.
    data.setEntrustRequests(nullptr, 4, 0);
    EXPECT_EQ(data.m_nEntrustReqCount, 0);
    EXPECT_FALSE(data.isStarMarket());
    data.securityType = 21;
    EXPECT_TRUE(data.isStarMarket());
}

} // namespace

/*
 * Runs the pre-placed order store against real files in a temporary program folder and checks what
 * it reads, saves, logs and asks. A test typically builds a file image from headerBytes and
 * recordBytes, or starts with no file, lets newStore or loadedStore open it, then compares the
 * rows, the boxes answered by BoxAnswers, the messages caught by the sink and the bytes on disk.
 * The program folder is one setting for all stores, so a case that moves it ends its store and
 * then sets it back. Live stores of one account share a table, so a restart is played by ending
 * the first store before the next one loads.
 */
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "equitydesk/EquityDeskValues.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Five ints make the 20 bytes in front of the records, in the order of the parameters: the count
// sits at bytes 4 to 7, the record size at 8 to 11. Nothing is checked here, so cases can pass
// counts and sizes that contradict the bytes that follow.
QByteArray headerBytes(int headerSize, int count, int recordSize, int date, int sequence)
{
    TZ_struPrePayFileHead head{headerSize, count, recordSize, date, sequence};
    return QByteArray(reinterpret_cast<const char*>(&head), sizeof head);
}

// Copies the memory image of the record, which is also its form on disk. prePayRecord zeroes the
// record before filling it, so the unused tails of the text fields compare equal as well.
QByteArray recordBytes(const TZ_struPrePay& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// The date as the header stores it, year, month and day in one int: on 1 March 2026 this gives
// 20260228. Going through QDate keeps month and year ends right, which subtracting 1 from the int
// would not.
int yesterday()
{
    return QDate::currentDate().addDays(-1).toString("yyyyMMdd").toInt();
}

// The account and the sink are fixture members because the stores keep a pointer to the account
// entry and the handle of the window. Stores are locals of the test body, so they are gone before
// TearDown and before these members.
class PrePayStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the first newStore, since InitFilePath builds the paths below this
        // folder.
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
    }
    void TearDown() override { CTZ_PrePayDataManager::setProgramFolder(QString()); }

    // A store of the test account with its paths built; nothing loaded yet.
    std::unique_ptr<CTZ_PrePayDataManager> newStore()
    {
        auto store = std::make_unique<CTZ_PrePayDataManager>();
        // The account goes in before InitFilePath because its text becomes part of the paths.
        account.installOn(*store);
        // Without this window the sink would see none of the store's messages, and the tests that
        // count 5009 would fail.
        store->SetMainWnd(win32::handleOf(&sink));
        EXPECT_TRUE(store->InitFilePath());
        return store;
    }

    // A store that loaded the file, answering the prompt (if one comes) with accept.
    std::unique_ptr<CTZ_PrePayDataManager> loadedStore(bool accept = true, int* prompts = nullptr)
    {
        auto store = newStore();
        // Has to exist before the load: its timer answers the box from inside the box's own event
        // loop. It ends with this function, so a test that expects later boxes needs a BoxAnswers
        // of its own.
        BoxAnswers answers({accept});
        EXPECT_EQ(store->LoadPrePayData(), 0);
        // Lets boxes and messages that wait in the event queue come out before they are counted.
        testkit::processEvents();
        if (prompts)
            *prompts = answers.opened();
        return store;
    }

    // Spelled out by hand instead of asking the store, so a change of the layout on disk makes the
    // tests fail. It fits the default account text 880001 only.
    QString orderFile() const { return folder.path() + "/Data/880001/PrePayData/880001_880001PrePay.pre"; }
    // A file that cannot be opened gives the same empty array as an empty one, so a test that
    // needs the file to exist has to check a size or its content too.
    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeOrderFile(const QByteArray& bytes)
    {
        // QFile does not create missing folders, and this may run before a store has made them.
        QDir().mkpath(QFileInfo(orderFile()).absolutePath());
        QFile file(orderFile());
        // ASSERT_TRUE needs a function returning void and leaves just this helper when it fails;
        // the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    testkit::TempFolder folder;
    TestAccount account;
    MessageSink sink;
};

// The files of folder whose names start with name.
QStringList filesStartingWith(const QString& folder, const QString& name)
{
    // The name is used as a wildcard pattern with a star behind it, so it must not hold wildcard
    // characters itself. Sorting by name gives a fixed order, and no match gives an empty list.
    return QDir(folder).entryList({name + "*"}, QDir::Files, QDir::Name);
}

// Loading and ending a store without a change must leave all 20 + 2 * 560 = 1140 bytes as they
// were, the old date and the sequence 9 in the header included. The first order has a completed
// leg 1 and an open leg 2, so the load question comes.
TEST_F(PrePayStoreTest, OrderFileRoundTripsByteForByte)
{
    TZ_struPrePay first = prePayRecord("260101_7", "000001", 0, 10.5, 0, true);
    first.state1 = PREPAY_DONE;
    first.requestKey1 = 42;
    std::strcpy(first.entrustNo1, "E100");
    first.createDate = 20260101;
    first.createTime = 93001;
    const TZ_struPrePay second = prePayRecord("260101_8", "600000", 1, 7.25, 4);
    const QByteArray fixture = headerBytes(20, 2, 560, 20260101, 9) + recordBytes(first) + recordBytes(second);
    writeOrderFile(fixture);
    {
        // The store lives in this block only, so the comparison after it also covers anything
        // written while the store ends.
        int prompts = 0;
        auto store = loadedStore(true, &prompts);
        EXPECT_EQ(prompts, 1);
        ASSERT_EQ(store->GetPrePayCount(), 2);
        EXPECT_DOUBLE_EQ(store->GetPrePayItem(0)->triggerPrice1, 10.5);
        EXPECT_DOUBLE_EQ(store->GetPrePayItem(1)->orderPrice1, 10.0);
        EXPECT_EQ(sink.count(5009), 1);
    }
    EXPECT_EQ(fileBytes(orderFile()), fixture);
}

// The rule behind the table: with header size 20 and record size 560, as many orders come back as
// are both counted and whole in the file. "cut in a record" counts 2 but holds 560 + 300 bytes, so
// 1 returns; the huge count is held to the 2 records present. With any other size in the header,
// or a count of 0 or less over records, none return. In each case the old bytes must survive in a
// copy.
TEST_F(PrePayStoreTest, ADamagedFileIsKeptAsideToldAndWhatItHoldsComesBack)
{
    const TZ_struPrePay a = prePayRecord("260101_1", "000001", 0, 10.0);
    const TZ_struPrePay b = prePayRecord("260101_2", "000002", 0, 11.0);
    TZ_struPrePay done = prePayRecord("260101_3", "000003", 0, 12.0);
    done.state1 = PREPAY_DONE;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int expected;     // orders that come back
        bool question;    // the load question comes (some order is not completed)
    } cases[] = {
        {"huge count", headerBytes(20, 0x7fffffff, 560, 1, 1) + recordBytes(a) + recordBytes(b), 2, true},
        {"cut in a record", headerBytes(20, 2, 560, 1, 1) + recordBytes(a) + recordBytes(b).left(300), 1, true},
        {"more records than counted", headerBytes(20, 1, 560, 1, 1) + recordBytes(a) + recordBytes(b), 1, true},
        {"cut, completed orders only", headerBytes(20, 2, 560, 1, 1) + recordBytes(done) + QByteArray(7, 'x'), 1, false},
        {"shorter than its header", headerBytes(20, 2, 560, 1, 1).left(12), 0, false},
        // records of another size or behind another header are slices of something else
        {"record size 100", headerBytes(20, 3, 100, 1, 1) + recordBytes(a).left(250), 0, false},
        {"record size 1000", headerBytes(20, 2, 1000, 1, 1) + recordBytes(a) + QByteArray(440, '\0') + recordBytes(b), 0, false},
        {"record size 0", headerBytes(20, 2, 0, 1, 1) + recordBytes(a), 0, false},
        {"negative record size", headerBytes(20, 2, -560, 1, 1) + recordBytes(a), 0, false},
        {"header of another version", headerBytes(24, 1, 560, 1, 1) + recordBytes(a), 0, false},
        {"count 0 over records", headerBytes(20, 0, 560, 1, 1) + recordBytes(a), 0, false},
        {"negative count over records", headerBytes(20, -3, 560, 1, 1) + recordBytes(a) + recordBytes(b), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, because copies left by an earlier case would spoil the
        // count of ".broken-" files. That is also why writeOrderFile, which writes to the
        // fixture's folder, is not used here.
        testkit::TempFolder data;
        CTZ_PrePayDataManager::setProgramFolder(data.path());
        const QString path = data.path() + "/Data/880001/PrePayData/880001_880001PrePay.pre";
        const QString folderPath = QFileInfo(path).absolutePath();
        QDir().mkpath(folderPath);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        const QString copyName = QFileInfo(path).fileName() + ".broken-";
        {
            auto store = newStore();
            BoxAnswers answers({true, true});
            EXPECT_EQ(store->LoadPrePayData(), 0);
            testkit::processEvents();
            ASSERT_EQ(store->GetPrePayCount(), c.expected);
            if (c.expected > 0) {
                // The cases that ask begin with record a, the one that does not begins with the
                // completed order, so the flag also tells which number stands first.
                EXPECT_STREQ(store->GetPrePayItem(0)->number, c.question ? "260101_1" : "260101_3");
            }
            // the old bytes are kept byte for byte, and the one box says where
            const QStringList copies = filesStartingWith(folderPath, copyName);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(fileBytes(folderPath + "/" + copies.front()), c.bytes);
            // One box carries both the report and, where an order is still open, the load
            // question. A separate box for each would make this 2.
            ASSERT_EQ(answers.opened(), 1) << answers.texts.join('|').toStdString();
            EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("已损坏")));
            EXPECT_TRUE(answers.texts.at(0).contains(copies.front())) << answers.texts.at(0).toStdString();
            EXPECT_EQ(answers.texts.at(0).contains(QStringLiteral("是否加载上次预埋单")), c.question);

            // an order entered after the damaged file is stored like any other
            TZ_struPrePay fresh = prePayRecord("n1", "600000", 1, 7.0);
            EXPECT_EQ(store->AddPrePayData(fresh), 0);
        }
        // A second start reads what the first one saved. For "huge count" that is 2 + 1 = 3 orders
        // with n1 in row 2. The question now comes in every case, since n1 itself is not
        // completed, but the file counts as whole and no further copy appears.
        auto next = newStore();
        BoxAnswers answers({true});
        EXPECT_EQ(next->LoadPrePayData(), 0);
        testkit::processEvents();
        ASSERT_EQ(next->GetPrePayCount(), c.expected + 1);
        EXPECT_STREQ(next->GetPrePayItem(c.expected)->number, "n1");
        ASSERT_EQ(answers.opened(), 1);
        EXPECT_FALSE(answers.texts.at(0).contains(QStringLiteral("已损坏")));
        EXPECT_EQ(filesStartingWith(folderPath, copyName).size(), 1);
        // The store ends while its own folder is still set; the setting then returns to the
        // fixture's folder, so no later store builds paths in the folder of this case.
        next.reset();
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
    }
}

// A failed save leaves the old file whole and the change in memory. AddPrePayData reports it by
// its return value alone, while the later state and entrust number changes also raise a box, one
// for the three of them.
TEST_F(PrePayStoreTest, ASaveThatFailsKeepsTheFileBeforeAndIsToldOnce)
{
    const QByteArray before = headerBytes(20, 1, 560, 1, 1) + recordBytes(prePayRecord("n0", "000001", 0, 10.0));
    writeOrderFile(before);
    auto store = loadedStore();
    ASSERT_EQ(store->GetPrePayCount(), 1);
    // With no answers given, each box is declined, but it is still counted and its text kept.
    BoxAnswers answers({});
    {
        // The file has 20 + 560 = 580 bytes, so the limit is 680. Two orders need 1140, which
        // makes each save in this block fail.
        testkit::FileSizeLimit fullDisk(before.size() + 100);
        TZ_struPrePay added = prePayRecord("n1", "600000", 1, 7.0);
        // the entry dialog tells of this one
        EXPECT_EQ(store->AddPrePayData(added), CTZ_PrePayDataManager::kSaveFailed);
        EXPECT_EQ(fileBytes(orderFile()), before);
        // the trigger engine's changes: the store tells, once until a save succeeds
        EXPECT_EQ(store->SetPrePayState(1, 0, PREPAY_TRIGGERED), CTZ_PrePayDataManager::kSaveFailed);
        EXPECT_EQ(store->SetPrePayState(1, 0, PREPAY_ENTRUSTED), CTZ_PrePayDataManager::kSaveFailed);
        EXPECT_EQ(store->AddLegEntrustNos(1, 0, {"E1", "E2"}), CTZ_PrePayDataManager::kSaveFailed);
        // The box comes through the event loop and not inside the failing call, so the test waits
        // for it. The extra round afterwards gives a second box the chance to show up and fail the
        // count.
        EXPECT_TRUE(testkit::processEventsUntil([&] { return answers.opened() >= 1; }));
        testkit::processEvents();
    }
    EXPECT_EQ(fileBytes(orderFile()), before);
    ASSERT_EQ(answers.opened(), 1) << answers.texts.join('|').toStdString();
    EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("保存失败")));
    EXPECT_EQ(store->GetPrePayCount(), 2) << "the orders hold for this run";
    // room again: the next change writes all of them
    EXPECT_EQ(store->SetPrePayState(1, 0, PREPAY_DONE), 0);
    // 1140 bytes: n1, whose own save failed, is now in the file beside n0.
    EXPECT_EQ(fileBytes(orderFile()).size(), 20 + 2 * 560);
}

// Row numbers refer to the table as it was before the call, whatever their order. Deleting {1, 3}
// one after the other without care would move n3 to row 2 after the first step and leave it there.
// A repeated row counts once, and rows below 0 or past the end are skipped without stopping the
// rest.
TEST_F(PrePayStoreTest, DeletionsRemoveExactlyTheChosenRows)
{
    struct Case
    {
        const char* what;
        std::vector<int> rows;
        QStringList left;
    } cases[] = {
        {"ascending", {1, 3}, {"n0", "n2"}},
        {"descending", {3, 1}, {"n0", "n2"}},
        {"mixed with a repeat", {2, 0, 2, 3}, {"n1"}},
        {"outside the table", {-1, 4, 0}, {"n1", "n2", "n3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder data;
        CTZ_PrePayDataManager::setProgramFolder(data.path());
        // No file exists yet in this folder, so the load succeeds with an empty table and asks
        // nothing.
        auto store = loadedStore();
        for (int i = 0; i < 4; ++i) {
            TZ_struPrePay record = prePayRecord(qPrintable(QString("n%1").arg(i)), "000001", 0, 10.0 + i);
            store->AddPrePayData(record);
        }
        store->DeletePrePayData(c.rows.data(), int(c.rows.size()));
        QStringList left;
        for (int row = 0; row < store->GetPrePayCount(); ++row)
            left << store->GetPrePayItem(row)->number;
        EXPECT_EQ(left, c.left);
        store.reset();
        // Shows that the deletion reached the file. The orders left are untriggered, so the
        // question comes, and the default answer must stay true: declining would empty the table.
        auto next = loadedStore();
        EXPECT_EQ(next->GetPrePayCount(), c.left.size());
        next.reset();
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
    }
}

// An order is completed when leg 1 is done and leg 2 is either switched off or done too; a failed
// leg does not count as completed. One open order among completed ones is enough for the question.
// Completed orders load without it, and then no 5009 is sent.
TEST_F(PrePayStoreTest, TheReloadQuestionComesOnlyForOrdersNotCompletedAndKeepsTheEntryTab)
{
    TZ_struPrePay done = prePayRecord("d1", "000001", 0, 10.0, 0, true);
    done.state1 = PREPAY_DONE;
    done.state2 = PREPAY_DONE;
    // Leg 2 is switched off here, so its state, still zero, must not make the order count as open.
    TZ_struPrePay doneOneLeg = prePayRecord("d2", "000001", 0, 10.0);
    doneOneLeg.state1 = PREPAY_DONE;
    // Leg 2 is switched on and not done, which keeps the order open although leg 1 is completed.
    TZ_struPrePay halfDone = prePayRecord("h1", "000001", 0, 10.0, 0, true);
    halfDone.state1 = PREPAY_DONE;
    TZ_struPrePay failed = prePayRecord("f1", "000001", 0, 10.0);
    failed.state1 = PREPAY_FAILED;
    struct Case
    {
        const char* what;
        std::vector<TZ_struPrePay> records;
        bool question;
    } cases[] = {
        {"all completed", {done, doneOneLeg}, false},
        {"leg 2 still waits", {done, halfDone}, true},
        {"a failed leg", {failed}, true},
        {"untriggered", {prePayRecord("u1", "000001", 0, 10.0)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder data;
        CTZ_PrePayDataManager::setProgramFolder(data.path());
        QByteArray bytes = headerBytes(20, int(c.records.size()), 560, 1, 1);
        for (const TZ_struPrePay& record : c.records)
            bytes += recordBytes(record);
        QDir().mkpath(data.path() + "/Data/880001/PrePayData");
        {
            QFile file(data.path() + "/Data/880001/PrePayData/880001_880001PrePay.pre");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The sink serves all cases of the loop, so messages of the case before must not be
        // counted here.
        sink.received.clear();
        int prompts = 0;
        auto store = loadedStore(true, &prompts);
        EXPECT_EQ(prompts, c.question ? 1 : 0);
        EXPECT_EQ(store->GetPrePayCount(), int(c.records.size()));
        ASSERT_EQ(sink.count(5009), c.question ? 1 : 0);
        if (c.question) {
            EXPECT_EQ(sink.received.back().wParam, equitydesk::kShowPrePlacedOrdersOnly);
        }
        store.reset();
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
    }
}

// Declining drops the orders in memory and on disk, and 5009 is sent for this answer as well.
TEST_F(PrePayStoreTest, DecliningThePromptEmptiesTheFileAndTheNextStartAsksNothing)
{
    writeOrderFile(headerBytes(20, 1, 560, 1, 1) + recordBytes(prePayRecord("260101_1", "000001", 0, 10.0)));
    {
        int prompts = 0;
        auto store = loadedStore(false, &prompts);
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(store->GetPrePayCount(), 0);
        EXPECT_EQ(sink.count(5009), 1);
    }
    // Bytes 4 to 7 are the count, now 0. The rest of the header is not compared, because its date
    // and sequence are not fixed by this test.
    EXPECT_EQ(fileBytes(orderFile()).mid(4, 4), headerBytes(20, 0, 560, 1, 1).mid(4, 4));
    EXPECT_EQ(fileBytes(orderFile()).size(), 20);
    int prompts = 0;
    // The count of 5009 stays at 1 over both stores, so this second load sent nothing.
    auto again = loadedStore(true, &prompts);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(sink.count(5009), 1);
}

// A file of 0 bytes and a bare header with count 0 are normal empty stores, not damaged ones. The
// same count 0 with a record behind it is treated as damage in the test above.
TEST_F(PrePayStoreTest, EmptyFilesAndCountZeroGiveNoPromptAndNoMessage)
{
    for (const QByteArray& bytes : {QByteArray(), headerBytes(20, 0, 560, 1, 1)}) {
        writeOrderFile(bytes);
        int prompts = 0;
        auto store = loadedStore(true, &prompts);
        EXPECT_EQ(prompts, 0);
        EXPECT_EQ(store->GetPrePayCount(), 0);
    }
    auto noFile = newStore();
    EXPECT_EQ(sink.count(5009), 0);
    // No account is installed on this one, so loading reports -1 instead of giving an empty table.
    CTZ_PrePayDataManager withoutAccount;
    EXPECT_EQ(withoutAccount.LoadPrePayData(), -1);
}

// The sequence in the header holds for the date beside it. With yesterday's date the 57 is dropped
// and counting starts at 1; that number is in the table, so the first one given is 2.
TEST_F(PrePayStoreTest, NumberingRestartsEachDaySkipsNumbersInUseAndGoesOnAcrossRuns)
{
    const QString prefix = QDate::currentDate().toString("yyMMdd");
    // yesterday reached 57; today's first number "_1" is still in the table
    TZ_struPrePay taken = prePayRecord((prefix + "_1").toLatin1().constData(), "000001", 0, 10.0);
    writeOrderFile(headerBytes(20, 1, 560, yesterday(), 57) + recordBytes(taken));
    {
        auto store = loadedStore();
        QString number;
        store->CreatePrePayNo(number);
        EXPECT_EQ(number, prefix + "_2");
        store->CreatePrePayNo(number);
        EXPECT_EQ(number, prefix + "_3");
    }
    // Numbers 2 and 3 were handed out but never added as orders, so 4 can only come from the
    // sequence and date kept in the file.
    auto next = loadedStore();
    QString number;
    next->CreatePrePayNo(number);
    EXPECT_EQ(number, prefix + "_4");
    // a new day, no number in use: 1
    next.reset();
    // The store before this has ended, so the new one reads this file and does not join a table
    // still in memory.
    writeOrderFile(headerBytes(20, 0, 560, yesterday(), 57));
    auto fresh = loadedStore();
    fresh->CreatePrePayNo(number);
    EXPECT_EQ(number, prefix + "_1");
}

// AddPrePayData with a number already in the table edits that order. A leg under way keeps its
// values, and with it the code, while a leg not yet triggered takes the new ones.
TEST_F(PrePayStoreTest, EditingRespectsTheLegsAlreadyUnderWay)
{
    auto store = loadedStore();
    TZ_struPrePay record = prePayRecord("n1", "000001", 0, 10.0, 0, true);
    store->AddPrePayData(record);
    // The arguments are row, leg and state, with legs counted from 0: this puts leg 1 of the first
    // order under way.
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);

    // Changes both legs at once. Of this only the leg 2 part, trigger 13.0 and quantity 300, may
    // arrive; code 000002 and trigger 12.0 must not.
    TZ_struPrePay edit = prePayRecord("n1", "000002", 0, 12.0, 1, true);
    edit.triggerPrice2 = 13.0;
    std::strcpy(edit.quantityText2, "300");
    store->AddPrePayData(edit);
    const TZ_struPrePay* stored = store->GetPrePayItem(0);
    EXPECT_STREQ(stored->code, "000001");
    EXPECT_DOUBLE_EQ(stored->triggerPrice1, 10.0);
    EXPECT_EQ(stored->state1, PREPAY_ENTRUSTED);
    EXPECT_DOUBLE_EQ(stored->triggerPrice2, 13.0);
    EXPECT_STREQ(stored->quantityText2, "300");

    // leg 2 taken out while leg 1 runs
    TZ_struPrePay noLeg2 = prePayRecord("n1", "000001", 0, 10.0);
    store->AddPrePayData(noLeg2);
    EXPECT_EQ(store->GetPrePayItem(0)->leg2Enabled, 0);
    EXPECT_STREQ(store->GetPrePayItem(0)->quantityText2, "-");

    // both legs under way: nothing changes and nothing is logged
    store->AddPrePayData(edit);
    // The edit just before put leg 2 back, so there is a second leg to send; from here on the
    // order has nothing left to edit.
    store->SetPrePayState(0, 1, PREPAY_ENTRUSTED);
    const QByteArray logBefore = fileBytes(store->logFilePath());
    const QByteArray recordBefore = recordBytes(*store->GetPrePayItem(0));
    TZ_struPrePay late = prePayRecord("n1", "600000", 1, 99.0, 3, true);
    store->AddPrePayData(late);
    EXPECT_EQ(recordBytes(*store->GetPrePayItem(0)), recordBefore);
    EXPECT_EQ(fileBytes(store->logFilePath()), logBefore);

    // an untriggered order takes the whole edit
    TZ_struPrePay other = prePayRecord("n2", "000001", 0, 10.0);
    store->AddPrePayData(other);
    TZ_struPrePay otherEdit = prePayRecord("n2", "600000", 1, 8.0);
    store->AddPrePayData(otherEdit);
    EXPECT_STREQ(store->GetPrePayItem(1)->code, "600000");
}

// A copy takes over the order but none of its progress: states, state texts, request keys and
// entrust numbers start anew, and it gets its own number and today's date. The original has no
// untriggered leg left, so HasUnTriggered turns true through the copy alone.
TEST_F(PrePayStoreTest, ACopyOfAHalfExecutedOrderIsAFreshOrder)
{
    auto store = loadedStore();
    TZ_struPrePay record = prePayRecord("n1", "000001", 0, 10.0, 0, true);
    store->AddPrePayData(record);
    TZ_struPrePay* stored = store->GetPrePayItem(0);
    // GetPrePayItem points into the table, so these values land in the stored order itself and
    // would show up in a copy that did not clear them.
    stored->requestKey1 = 5;
    std::strcpy(stored->entrustNo1, "E5");
    store->SetPrePayState(0, 0, PREPAY_DONE);
    stored = store->GetPrePayItem(0);
    stored->requestKey2 = 6;
    std::strcpy(stored->entrustNo2, "E6");
    store->SetPrePayState(0, 1, PREPAY_ENTRUSTED);
    EXPECT_FALSE(store->HasUnTriggered());

    // Rows 7 and -1 do not exist and are skipped, so one order is added and not three.
    const int rows[] = {0, 7, -1};
    store->CopyPrePayData(rows, 3);
    ASSERT_EQ(store->GetPrePayCount(), 2);
    const TZ_struPrePay* copy = store->GetPrePayItem(1);
    EXPECT_EQ(copy->state1, PREPAY_UNTRIGGERED);
    EXPECT_EQ(copy->state2, PREPAY_UNTRIGGERED);
    EXPECT_EQ(win32::fromGbk(copy->stateText1), QStringLiteral("未触发"));
    EXPECT_EQ(win32::fromGbk(copy->stateText2), QStringLiteral("未触发"));
    EXPECT_EQ(copy->requestKey1, 0);
    EXPECT_EQ(copy->requestKey2, 0);
    EXPECT_STREQ(copy->entrustNo1, "");
    EXPECT_STREQ(copy->entrustNo2, "");
    EXPECT_EQ(QString(copy->number), QDate::currentDate().toString("yyMMdd") + "_1");
    EXPECT_EQ(copy->createDate, QDate::currentDate().toString("yyyyMMdd").toInt());
    EXPECT_TRUE(store->HasUnTriggered());
}

// An entry is time, action and fields, each set off by two spaces, and the leg 2 fields appear
// only for an order that has leg 2. In the log file an empty line stands between entries, none
// before the first or after the last.
TEST_F(PrePayStoreTest, LogEntriesCarryTheirLegsAndSeparators)
{
    const TZ_struPrePay one = prePayRecord("n1", "000001", 0, 10.0);
    const QString entry = CTZ_PrePayDataManager::logEntry(one, QStringLiteral("增加"), "09:30:00");
    EXPECT_EQ(entry, QStringLiteral("09:30:00  增加  预埋单号:n1  证券代码:000001  证券名称:平安银行  触发价格1:>=10.00  "
                                    "委托方式1:买入  委托价格1:10.00  委托数量1:100  状态1:未触发"));
    TZ_struPrePay two = prePayRecord("n2", "000001", 0, 10.0, 0, true);
    two.state2 = PREPAY_DONE;
    // Only state2 was changed; the record's own stateText2 still reads 未触发. The logged 已成交
    // therefore comes from the state number and not from the stored text.
    EXPECT_TRUE(CTZ_PrePayDataManager::logEntry(two, QString(), "09:30:00")
                    .endsWith(QStringLiteral("状态1:未触发  触发价格2:>=11.00  委托方式2:卖出  委托价格2:11.00  委托数量2:100  状态2:已成交")));
    // An empty action keeps both of its separators, which gives four spaces after the time.
    EXPECT_TRUE(CTZ_PrePayDataManager::logEntry(two, QString(), "09:30:00").startsWith("09:30:00    预埋单号"));

    auto store = loadedStore();
    TZ_struPrePay a = one;
    TZ_struPrePay b = two;
    store->AddPrePayData(a);
    store->AddPrePayData(b);
    const int row[] = {0};
    store->DeletePrePayData(row, 1);
    const QByteArray log = fileBytes(store->logFilePath());
    EXPECT_EQ(QFileInfo(store->logFilePath()).fileName(), QDate::currentDate().toString("yyyyMMdd") + "_PrePay.log");
    EXPECT_FALSE(log.startsWith("\r\n"));
    EXPECT_FALSE(log.endsWith("\r\n"));
    // Two additions and one deletion make three entries with two separators of \r\n\r\n. These
    // hold four \r in all, so the split gives five pieces.
    const QList<QByteArray> entries = log.split('\r');
    EXPECT_EQ(log.count("\r\n\r\n"), 2);
    EXPECT_TRUE(win32::fromGbk(log).contains(QStringLiteral("  删除  预埋单号:n1")));
    EXPECT_EQ(entries.size(), 5);
}

// With one order only row 0 exists. Changing the state of a missing row does nothing and returns
// 0, the same value as a change that was saved.
TEST_F(PrePayStoreTest, RowsOutsideTheTableAreNull)
{
    auto store = loadedStore();
    TZ_struPrePay a = prePayRecord("n1", "000001", 0, 10.0);
    store->AddPrePayData(a);
    EXPECT_EQ(store->GetPrePayItem(-1), nullptr);
    EXPECT_EQ(store->GetPrePayItem(1), nullptr);
    EXPECT_NE(store->GetPrePayItem(0), nullptr);
    EXPECT_EQ(store->SetPrePayState(5, 0, PREPAY_DONE), 0);
}

// The account text becomes a folder name and part of file names, so separators and dots in it must
// not lead out of Data. Each text is set before newStore, which builds the paths.
TEST_F(PrePayStoreTest, AccountTextsStayInsideTheDataFolder)
{
    for (const char* text : {"../x", "..", "/etc", "a\\..\\b", ""}) {
        SCOPED_TRACE(text);
        account.setText(text);
        auto store = newStore();
        // The slash at the end matters: without it a sibling folder whose name merely begins with
        // Data would pass as well.
        const QString data = QDir::cleanPath(folder.path() + "/Data") + "/";
        EXPECT_TRUE(QDir::cleanPath(store->orderFilePath()).startsWith(data)) << qPrintable(store->orderFilePath());
        EXPECT_TRUE(QDir::cleanPath(store->logFilePath()).startsWith(data));
        // The folder must lie exactly two levels below Data. If data is "/t/Data/" with 3 slashes,
        // "/t/Data/x/PrePayData" has 4. An empty text or ".." that dropped the account level would
        // give fewer.
        EXPECT_EQ(QDir::cleanPath(store->directoryPath()).count('/'), data.count('/') + 1);
    }
    EXPECT_EQ(CTZ_PrePayDataManager::safePathElement("../x"), "x");
}

// Each change is saved within the call that makes it, so the file is read after each one with the
// store still alive.
TEST_F(PrePayStoreTest, EveryChangeReachesTheFileBeforeTheStoreEnds)
{
    auto store = loadedStore();
    TZ_struPrePay a = prePayRecord("n1", "000001", 0, 10.0);
    store->AddPrePayData(a);
    QByteArray bytes = fileBytes(orderFile());
    ASSERT_EQ(bytes.size(), 20 + 560);
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
    bytes = fileBytes(orderFile());
    TZ_struPrePay onDisk;
    // Skips the 20 bytes of the header. The record is copied out because a pointer into the byte
    // array need not be aligned for its doubles.
    std::memcpy(&onDisk, bytes.constData() + 20, sizeof onDisk);
    EXPECT_EQ(onDisk.state1, PREPAY_ENTRUSTED);
    EXPECT_FALSE(QFile::exists(orderFile() + ".tmp"));
    // all of it was read while the store still lived, as after a crash that never ends it
}

// While the first store lives, a second one of the same account joins its table instead of reading
// the file again, so the question is not repeated.
TEST_F(PrePayStoreTest, WindowsOfOneAccountShareOneTable)
{
    writeOrderFile(headerBytes(20, 1, 560, 1, 1) + recordBytes(prePayRecord("n1", "000001", 0, 10.0)));
    int prompts = 0;
    auto first = loadedStore(true, &prompts);
    EXPECT_EQ(prompts, 1);
    auto second = loadedStore(true, &prompts);
    // loadedStore sets the counter anew on each call, so 0 is the number of boxes of the second
    // load alone.
    EXPECT_EQ(prompts, 0);
    ASSERT_EQ(second->GetPrePayCount(), 1);
    // Equal addresses, not just equal content: both stores hand out the same record, so a change
    // through one is seen through the other.
    EXPECT_EQ(second->GetPrePayItem(0), first->GetPrePayItem(0));
    TZ_struPrePay b = prePayRecord("n2", "000001", 0, 10.0);
    second->AddPrePayData(b);
    EXPECT_EQ(first->GetPrePayCount(), 2);
}

} // namespace

namespace {

// A line of the .entrust file is order number, leg and pieces, parted by tabs. Unreadable lines
// and lines of orders not held are left out, the old file is kept as a copy, and the good lines
// still count. The record's own number E3 is added at the end if the pieces lack it, so a file too
// large to be read still leaves {"E3"}.
TEST_F(PrePayStoreTest, TheSideFileOfPiecesKeepsWhatItCannotReadAndAddsTheRecordsOwnNumber)
{
    TZ_struPrePay sent = prePayRecord("n1", "000001", 0, 10.0);
    sent.state1 = PREPAY_ENTRUSTED;
    std::strcpy(sent.entrustNo1, "E3");   // the last piece, which the side file missed
    struct Case
    {
        const char* what;
        QByteArray bytes;
        qint64 size;           // grown to this size (a sparse tail) when above the bytes
        bool damaged;
        QStringList numbers;   // what the leg's pieces are afterwards
    } cases[] = {
        {"as written", "n1\t0\tE1\tE2\n", 0, false, {"E1", "E2", "E3"}},
        {"a line that cannot be read", "n1\t0\tE1\tE2\nnot a line\n", 0, true, {"E1", "E2", "E3"}},
        {"a line of an order not held", "n9\t0\tE9\nn1\t0\tE1\n", 0, true, {"E1", "E3"}},
        {"larger than 64 MB", "n1\t0\tE1\n", 64 * 1024 * 1024 + 1, true, {"E3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder data;
        CTZ_PrePayDataManager::setProgramFolder(data.path());
        const QString folderPath = data.path() + "/Data/880001/PrePayData";
        const QString path = folderPath + "/880001_880001PrePay.pre";
        QDir().mkpath(folderPath);
        {
            QFile orders(path);
            ASSERT_TRUE(orders.open(QIODevice::WriteOnly));
            orders.write(headerBytes(20, 1, 560, 1, 1) + recordBytes(sent));
            QFile side(path + ".entrust");
            ASSERT_TRUE(side.open(QIODevice::WriteOnly));
            side.write(c.bytes);
            if (c.size > c.bytes.size()) {
                ASSERT_TRUE(side.resize(c.size));
            }
        }
        // Read back from disk so that it includes the tail added by resize: for the large case 64
        // * 1024 * 1024 + 1 = 67108865 bytes.
        const QByteArray before = fileBytes(path + ".entrust");
        auto store = newStore();
        BoxAnswers answers({true, true});
        EXPECT_EQ(store->LoadPrePayData(), 0);
        testkit::processEvents();
        ASSERT_EQ(store->GetPrePayCount(), 1);
        EXPECT_EQ(store->GetLegEntrustNos(0, 0), c.numbers);
        const QStringList copies = filesStartingWith(folderPath, "880001_880001PrePay.pre.entrust.broken-");
        ASSERT_EQ(copies.size(), c.damaged ? 1 : 0);
        // The load question always comes, because the order is entrusted and not completed. Damage
        // to the side file adds a second box after it, which names the copy.
        ASSERT_EQ(answers.opened(), c.damaged ? 2 : 1) << answers.texts.join('|').toStdString();
        if (c.damaged) {
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays on a mismatch,
            // which here can be 64 MB each.
            EXPECT_TRUE(fileBytes(folderPath + "/" + copies.front()) == before) << "kept byte for byte";
            EXPECT_TRUE(answers.texts.at(1).contains(copies.front())) << answers.texts.at(1).toStdString();
        }
        // the next save writes what was read; the copy stays
        EXPECT_EQ(store->SetPrePayState(0, 0, PREPAY_ENTRUSTED), 0);
        EXPECT_EQ(filesStartingWith(folderPath, "880001_880001PrePay.pre.entrust.broken-"), copies);
        store.reset();
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
    }
}

// Tabs part the pieces and line breaks end the lines of the side file, so pieces holding these
// characters must be stored in another form and turned back on loading.
TEST_F(PrePayStoreTest, PieceNumbersWithTabsOrLineBreaksComeBackWhole)
{
    TZ_struPrePay record = prePayRecord("n1", "000001", 0, 10.0);
    {
        auto store = loadedStore();
        store->AddPrePayData(record);
        store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
        EXPECT_EQ(store->AddLegEntrustNos(0, 0, {"A\tB", "C\nD", "50%"}), 0);
        EXPECT_STREQ(store->GetPrePayItem(0)->entrustNo1, "50%") << "the last piece is the record's own";
    }
    // The first store has ended, so the pieces come from the file. The record's own number 50% is
    // already the last piece and must not be added a second time.
    auto next = loadedStore();
    ASSERT_EQ(next->GetPrePayCount(), 1);
    EXPECT_EQ(next->GetLegEntrustNos(0, 0), QStringList({"A\tB", "C\nD", "50%"}));
}

} // namespace

/*
 * Drives the import of a workbook into the basket trade window, from the file dialog to the basket
 * the window then holds. A test writes a sheet to a temporary folder or takes a fixture workbook,
 * passes its path to importFile, and compares the box texts that come back with the items, skipped
 * samples and controls of the window. While a test runs, a Qt message handler collects log lines,
 * so that the reader used or the cause of a failure can be checked as well. The later tests press
 * the trade button to follow an imported basket to a position or to the simulated broker.
 */
#include "BasketTradeWorld.h"
#include "WorkbookFixtures.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombModule.h"
#include <QFileDialog>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

using namespace comb;
using namespace combtest;

namespace {

// Kept outside the fixture because a Qt message handler is a plain function and gets no pointer
// through which it could reach a test object.
QStringList g_logLines;

// Lines are not passed on to the previous handler, so during a test they exist in the list alone;
// that is why several checks print the joined list when they fail.
void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logLines << text;
}

class BasketImportTest : public BasketTradeWorld
{
protected:
    void SetUp() override
    {
        BasketTradeWorld::SetUp();
        // The module is opened before the handler goes in, so its start-up messages do not mix
        // with those of the import.
        openModule();
        // The list outlives the fixture; without this, lines of the preceding test would count in
        // the size checks.
        g_logLines.clear();
        m_previousHandler = qInstallMessageHandler(keepLogLine);
    }
    void TearDown() override
    {
        // Put back before the base world closes, so that messages of the teardown go where they
        // went before and the next test does not save this handler as its previous one.
        qInstallMessageHandler(m_previousHandler);
        BasketTradeWorld::TearDown();
    }

    // Writes the rows as an .xlsx and returns its path. A cell text with a leading # becomes a
    // number cell, any other a text cell: "#1" is the number 1, "600000" a text. The file name
    // matters, since the imported basket is named after it. The write is checked with EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    QString sheet(const char* name, const QList<QStringList>& rows)
    {
        const QString path = files.file(QString::fromUtf8(name));
        EXPECT_TRUE(workbook::writeXlsx(path, rows));
        return path;
    }
    // Gives the directions in the order of the items, 1 for a buy, 2 for a sell and 0 for an item
    // without one.
    std::vector<int> directionsOfItems()
    {
        std::vector<int> out;
        for (const BasketItemRecord& item : trade->items())
            out.push_back(item.direction);
        return out;
    }

    // googletest builds a new fixture object for each test, so each test has a folder object of
    // its own.
    testkit::TempFolder files;

private:
    // Null is a valid value to restore: qInstallMessageHandler takes it as a request for Qt's
    // default handler.
    QtMessageHandler m_previousHandler = nullptr;
};

// Code, quantity, amount and direction; the rows under it fill their cells in this order and may
// stop early, which leaves the last cells missing.
const QStringList kHeader = {"证券代码", "数量", "金额", "方向"};

} // namespace

// A number cell has lost its leading zeros, so the number 1 has to come back as 000001. 600000
// already has six digits, and AB12C3 is a text and stays as it is.
TEST_F(BasketImportTest, CodesStoredAsNumbersGetTheirZerosBackAndTheBasketIsNamedAfterTheFile)
{
    // The extra dot shows that just the last suffix is cut off: my.basket.xlsx gives the name
    // my.basket.
    const QString path = sheet("my.basket.xlsx", {kHeader,
                                                  {"#1", "#200", "#0", "买入"},
                                                  {"#600000", "#300", "#0", "买入"},
                                                  {"AB12C3", "#100", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    // The dialog's title, filter and start folder are part of what is checked; it opens in the
    // current directory.
    EXPECT_EQ(dialogTitle, "选中Excel文件");
    EXPECT_EQ(dialogFilters, QStringList{"Excel文件(*.xls *.xlsx)"});
    EXPECT_EQ(dialogDirectory, QDir(".").absolutePath());
    EXPECT_EQ(codesOf(trade->items()), (QStringList{"000001", "600000", "AB12C3"}));
    // names come from the code table; a code it does not know has none
    EXPECT_EQ(win32::fromGbk(trade->items()[1].name), "浦发银行");
    EXPECT_STREQ(trade->items()[2].name, "");
    // An import switches the window to a self-defined basket: the check box is set, and the list
    // with the basket's name takes the place of the code field.
    EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    EXPECT_TRUE(child<QCheckBox>("checkSelfBasket")->isChecked());
    EXPECT_TRUE(codeField()->isHidden());
    EXPECT_FALSE(basketList()->isHidden());
    EXPECT_EQ(basketList()->count(), 1);
    EXPECT_EQ(basketList()->currentText(), "my.basket");
    // Exactly one such line means that the xlsx reader ran, and ran once.
    EXPECT_TRUE(g_logLines.filter("由xlsx读取").size() == 1) << g_logLines.join('\n').toStdString();
}

// Rows with directions put the window in its self-defined mode. With a direction column that holds
// nothing usable, the direction chosen in the window applies to each item, so "none.xlsx" after
// choosing sell gives 2, 2, 2. Without a direction column the items are buys in self-defined mode,
// so "two-columns.xlsx" gives 1, 1 although sell was chosen.
TEST_F(BasketImportTest, TheSheetsDirectionsDecideTheModeOfTheWindow)
{
    const struct
    {
        const char* name;
        QList<QStringList> rows;
        // Chosen before the import, so that a case can tell a direction kept from the window from
        // one set by the sheet.
        bool chooseSellFirst;
        QString shown;
        QString button;
        std::vector<int> directions;
    } cases[] = {
        {"own.xlsx",
         {kHeader, {"600000", "#100", "#0", "买入"}, {"600036", "#200", "#0", "卖出"}, {"000001", "#300", "#0", "买入"}},
         false, "自设方式", "委托", {1, 2, 1}},
        {"none.xlsx",
         {kHeader, {"600000", "#100", "#0", "-"}, {"600036", "#200", "#0", ""}, {"000001", "#300"}},
         true, "卖出", "卖出", {2, 2, 2}},
        {"none-buy.xlsx", {kHeader, {"600000", "#100", "#0", "-"}, {"600036", "#200", "#0", "-"}}, false, "买入",
         "买入", {1, 1}},
        {"two-columns.xlsx", {{"证券代码", "数量"}, {"600000", "#100"}, {"600036", "#200"}}, true, "自设方式", "委托",
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child<QCheckBox>("checkSelfBasket")->setChecked(false);   // back to a window-defined list
        // Gives the window an ETF basket again, so that no round starts from the basket imported
        // in the round before.
        typeEtf("510300");
        directions()->setCurrentIndex(c.chooseSellFirst ? 1 : 0);
        EXPECT_EQ(importFile(sheet(c.name, c.rows)), QStringList{"导入成功！"});
        EXPECT_EQ(directions()->currentText(), c.shown);
        // The box can be changed as long as one direction holds for the whole basket; in
        // self-defined mode the items carry their own and it is disabled.
        EXPECT_EQ(directions()->isEnabled(), c.shown != "自设方式");
        EXPECT_EQ(tradeButton(), c.button);
        EXPECT_EQ(directionsOfItems(), c.directions);
    }
}

// Four rows give one item and three skipped samples, and the window still counts four. Row numbers
// in the box are those of the sheet, with the header as row 1, so the second data row is named as
// row 3.
TEST_F(BasketImportTest, RowsWithoutQuantityCountAsSamplesButGiveNoItem)
{
    const QString path = sheet("zeros.xlsx", {kHeader,
                                              {"600000", "#100", "#0", "买入"},
                                              {"600036", "#0", "#0", "买入"},
                                              {"000001", "abc", "#0", "买入"},
                                              {"600016", "#-5", "#0", "买入"}});
    // every row left out is named with its reason
    EXPECT_EQ(importFile(path), QStringList{"导入完成，以下行未导入：\n"
                                            "第3行 600036：数量为0\n"
                                            "第4行 000001：数量“abc”不是数字\n"
                                            "第5行 600016：数量“-5”为负数"});
    EXPECT_EQ(codesOf(trade->items()), QStringList{"600000"});
    EXPECT_EQ(trade->skippedSamples(), 3);
    // The count is filled in after the import returns and shows "-" until then, so the test has to
    // wait before it compares.
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") != "-"; }));
    EXPECT_EQ(label("labelPosCountValue"), "4");
    // The sample list holds the items alone; the rows left out show up in the count but not here.
    EXPECT_EQ(codesOf(samples->samples()), QStringList{"600000"});
}

// Two kinds of refusal differ in what they leave behind. A direction the window cannot trade is
// found after the old basket was dropped, so no items remain; a sheet without any row to import
// fails earlier and the ETF basket stays.
TEST_F(BasketImportTest, SheetsThatGiveNoTradeableBasketAreRefused)
{
    const struct
    {
        const char* name;
        QList<QStringList> rows;
        QString box;
        bool keepsBasket;   // a sheet without a row to import fails before the window's basket is dropped
    } cases[] = {
        {"margin.xlsx",
         {kHeader, {"600000", "#100", "#0", "买入"}, {"600036", "#100", "#0", "融资买入"}},
         "篮子设置的委托方式不正确，请重新设置篮子！", false},
        {"header.xlsx", {kHeader}, "导入失败！", true},
        {"no-quantity.xlsx", {kHeader, {"600000", "#0", "#0", "买入"}}, "导入失败！以下行未导入：\n第2行 600000：数量为0",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Typed anew in each round, because the margin case leaves the window without items and
        // the next size comparison needs some.
        typeEtf("510300");
        const std::size_t before = trade->items().size();
        EXPECT_EQ(importFile(sheet(c.name, c.rows)), QStringList{c.box});
        EXPECT_EQ(trade->items().size(), c.keepsBasket ? before : 0u);
        // Holds for both kinds of refusal: a failed import must not leave the window pointing at
        // an imported basket.
        EXPECT_NE(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    }
}

TEST_F(BasketImportTest, AnUnreadableFileIsNamedWithItsReasonAndLeavesTheBasketAsItWas)
{
    // A sound workbook is written first, as its bytes are the source of the truncated one.
    const QString good = sheet("good.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}});
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    // Half of an .xlsx still begins like a zip but lacks the directory at its end, so the reason
    // names the zip. Plain text and an empty file are not taken for a workbook at all, whatever
    // their suffix says.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {{"truncated.xlsx", bytes.left(bytes.size() / 2), "文件已损坏（zip）"},
                 {"garbage.xls", "no workbook", "不是工作簿"},
                 {"empty.xlsx", {}, "不是工作簿"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeEtf("510300");
        const std::size_t before = trade->items().size();
        const QString path = files.file(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the import, so that the bytes have left the buffer and the reader sees the
        // whole content.
        file.close();
        // Cleared in each round, since the check below expects exactly one failure line and
        // earlier rounds wrote theirs.
        g_logLines.clear();
        // The box names the file without its folder, while the log line checked below carries the
        // full path.
        EXPECT_EQ(importFile(path), QStringList{QStringLiteral("导入失败！\n%1：%2").arg(c.name, c.reason)});
        EXPECT_EQ(trade->items().size(), before);
        EXPECT_EQ(codeField()->text(), "510300");
        const QStringList failures = g_logLines.filter("导入篮子失败");
        // Has to be an ASSERT: the next check reads failures[0], which does not exist in an empty
        // list.
        ASSERT_EQ(failures.size(), 1) << g_logLines.join('\n').toStdString();
        EXPECT_TRUE(failures[0].contains(path)) << failures[0].toStdString();
    }
}

TEST_F(BasketImportTest, ACancelledDialogChangesNothing)
{
    typeEtf("510300");
    const auto before = codesOf(trade->items());
    // An empty path makes importFile cancel the dialog; no box may follow.
    EXPECT_TRUE(importFile(QString()).isEmpty());
    EXPECT_EQ(codesOf(trade->items()), before);
    EXPECT_EQ(codeField()->text(), "510300");
    EXPECT_FALSE(child<QCheckBox>("checkSelfBasket")->isChecked());
}

// The success box runs its own event loop, so the user can still reach the window's controls while
// the import is unfinished. Whatever is pressed then must not change the basket or start a trade.
TEST_F(BasketImportTest, WhileAnImportRunsTheBasketControlsDoNothing)
{
    const QString path = sheet("running.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}});
    bool checked = false;
    // Runs while the box is open. The ASSERT inside leaves just this function, so a failure there
    // does not stop the rest of the test.
    duringBox = [&] {
        // the success box is shown before the import ends
        ASSERT_TRUE(trade->importRunning());
        child<QCheckBox>("checkSelfBasket")->setChecked(false);
        checked = child<QCheckBox>("checkSelfBasket")->isChecked();
        basketList()->setCurrentIndex(-1);
        child<QPushButton>("btnTrade")->click();
    };
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    // The check box itself did take the click; what must not happen is the change of basket that
    // normally follows it.
    EXPECT_FALSE(checked);
    // nothing ran: the items stand, no position was opened
    EXPECT_EQ(codesOf(trade->items()), QStringList{"600000"});
    EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    EXPECT_TRUE(positions().empty());
}

// The file dialog is a window of its own, so it has to follow the lock message sent to the main
// window: 0 hides it and 1 shows it again.
TEST_F(BasketImportTest, TheLockScreenHidesAndShowsTheOpenFileDialog)
{
    bool hidden = false;
    bool shownAgain = false;
    // The empty path cancels the dialog once the callback is done. SendMessage returns after the
    // message was handled, so the visibility can be read directly after it.
    importFile(QString(), [&](QFileDialog* dialog) {
        SendMessage(CombModule::mainWindow(), WM_LOCKSCREEN_STATE, 0, 0);
        hidden = !dialog->isVisible();
        SendMessage(CombModule::mainWindow(), WM_LOCKSCREEN_STATE, 1, 0);
        shownAgain = dialog->isVisible();
    });
    // Checked out here from saved flags, as the dialog can be looked at only while it is open.
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

TEST_F(BasketImportTest, AnImportedBasketIsPricedAndTradedLikeAnyOther)
{
    const QString path = sheet("两只.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}, {"600036", "#200", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    // Both samples must be counted before the prices are read, since the window fills them in
    // after the import.
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "2"; }));
    // The unary plus hands the macro a plain value instead of a reference to the field inside the
    // record.
    for (const BasketItemRecord& item : trade->items())
        EXPECT_GT(+item.orderPrice, 0) << item.code;
    LibraryBoxAnswerer answerer;
    child<QPushButton>("btnTrade")->click();
    // this world's account has no broker session: the manager sends nothing and says why
    ASSERT_EQ(answerer.texts.size(), 2) << answerer.texts.join('|').toStdString();
    // The first box is the confirmation and names the basket; the second tells why the orders did
    // not go out.
    EXPECT_TRUE(answerer.texts[0].contains("两只"));
    EXPECT_TRUE(answerer.texts[1].startsWith("开仓失败！<br>600000 买入 100 未委托：账户未登录"));
    const std::vector<ArbPositionRecord> made = positions();
    // The position is created although no order was sent, and it carries the name of the file.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(win32::fromGbk(made[0].name), "两只");
}

// The .xls path has to give the same results: the number 1 becomes 000001, a zero quantity is
// named by its sheet row, and the name loses its suffix. The log line shows that the xls reader
// did the work.
TEST_F(BasketImportTest, AnXlsWorkbookImportsAsAnXlsxDoes)
{
    const QString path = files.file("旧格式.xls");
    ASSERT_TRUE(workbook::writeXls(path, {kHeader, {"#1", "#200", "#0", "卖出"}, {"#600000", "#0", "#0", "买入"}}));
    EXPECT_EQ(importFile(path), QStringList{"导入完成，以下行未导入：\n第3行 600000：数量为0"});
    EXPECT_EQ(codesOf(trade->items()), QStringList{"000001"});
    EXPECT_EQ(directionsOfItems(), std::vector<int>{2});
    EXPECT_EQ(trade->skippedSamples(), 1);
    EXPECT_EQ(basketList()->currentText(), "旧格式");
    EXPECT_EQ(g_logLines.filter("由xls读取").size(), 1) << g_logLines.join('\n').toStdString();
}

namespace {

// These workbooks are read from the source tree, unlike the sheets the other tests write to their
// temporary folder.
QString realWorkbook(const QString& name)
{
    return testkit::sourceDir() + "/spreadbook/tests/fixtures/real-baskets/" + name;
}

// The reason given for a quantity cell that holds a formula without a stored result; the import
// does not calculate formulas itself.
const QString kUncomputed = QStringLiteral("单元格是没有计算结果的公式，请用电子表格程序打开并保存后再导入");

} // namespace

// Workbooks of real writers and the cases around them: each is read to the basket it holds
// (600000 bought, 000001 sold, 601318 without a direction) or its last box names the rows it
// left out; "导入成功！" only when nothing was.
TEST_F(BasketImportTest, WorkbooksOfRealWritersImportTheBasketTheyHoldOrNameTheRowsLeftOut)
{
    // Sorted by code, as the items are sorted before they are compared; the directions below
    // belong to these codes by position.
    const QStringList basket = {"000001", "600000", "601318"};
    const std::vector<int> directions = {2, 1, 0};   // in code order, as the items come
    const QString written = files.file("written");
    QDir().mkpath(written);
    // Picks the writer by the suffix, so one table can hold .xls and .xlsx cases. A text with a
    // leading = becomes a formula cell: "=100" stores the result 100, while "=" alone stores none.
    auto make = [&](const char* name, const QList<QStringList>& rows) {
        const QString path = written + "/" + name;
        const bool xls = QString(name).endsWith(".xls");
        EXPECT_TRUE(xls ? workbook::writeXls(path, rows) : workbook::writeXlsx(path, rows));
        return path;
    };
    // The third column is a name here, not an amount, and the direction has another title than in
    // kHeader; both layouts must be understood.
    const QStringList header = {"证券代码", "数量", "证券名称", "买卖方向"};
    // Empty codes stand for the full basket with the directions above. The single code "-" marks a
    // file from which nothing is imported. Otherwise codes and itemDirections list what is left,
    // paired by position and sorted by code.
    const struct
    {
        QString path;
        QString box;
        QStringList codes;                 // empty: the basket
        std::vector<int> itemDirections;   // for given codes
    } cases[] = {
        {realWorkbook("opx-text-codes.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-number-codes.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-number-codes-000000-format.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-float-qty.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-qty-with-decimals.xlsx"),
         "导入完成，以下行未导入：\n第2行 600000：数量“100.5”不是整数\n第3行 000001：数量“200.25”不是整数",
         {"601318"},
         {0}},
        {realWorkbook("opx-text-qty.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-empty-first-row.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-starts-at-B2.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-title-row.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-basket-on-second-sheet.xlsx"), "导入成功！\n已读取工作表“篮子”", {}, {}},
        {realWorkbook("opx-empty-first-sheet.xlsx"), "导入成功！\n已读取工作表“篮子”", {}, {}},
        {realWorkbook("opx-date-formula-in-C.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-formula-qty.xlsx"),
         "导入完成，以下行未导入：\n第2行 600000：数量" + kUncomputed + "\n第3行 000001：数量" + kUncomputed,
         {"601318"},
         {0}},
        {realWorkbook("opx-direction-with-space.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("opx-code-with-suffix.xlsx"), "导入成功！", {}, {}},
        // three columns: no direction column, every item a buy
        {realWorkbook("opx-thousands-format.xlsx"), "导入成功！", basket, {1, 1, 1}},
        {realWorkbook("xw-text-codes-shared-strings.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("xw-text-codes-inline-strings.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("xw-number-codes.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("xw-number-codes-000000-format.xlsx"), "导入成功！", {}, {}},
        {realWorkbook("xw-formula-qty-no-cached-value.xlsx"),
         "导入失败！以下行未导入：\n第2行 600000：数量" + kUncomputed + "\n第3行 000001：数量" + kUncomputed +
             "\n第4行 601318：数量" + kUncomputed,
         {"-"},
         {}},
        {realWorkbook("xlwt-text-codes.xls"), "导入成功！", {}, {}},
        {realWorkbook("xlwt-number-codes.xls"), "导入成功！", {}, {}},
        {realWorkbook("xlwt-float-qty.xls"), "导入成功！", {}, {}},
        {realWorkbook("xlwt-title-row.xls"), "导入成功！", {}, {}},
        {realWorkbook("xlwt-empty-first-row.xls"), "导入成功！", {}, {}},
        {realWorkbook("xlwt-basket-on-second-sheet.xls"), "导入成功！\n已读取工作表“篮子”", {}, {}},
        {realWorkbook("xlwt-date-formula-in-C.xls"), "导入成功！", {}, {}},
        // tab-separated text that trading programs save as "Excel"
        {realWorkbook("tsv-gbk-named.xls"), "导入成功！", {}, {}},
        {realWorkbook("tsv-utf8-named.xls"), "导入成功！", {}, {}},
        // .xls quantities that are formulas: the stored result is read; without one the row is named
        {make("formula-results.xls", {header, {"600000", "=100", "", "买入"}, {"000001", "=200", "", "卖出"},
                                      {"601318", "=300"}}),
         "导入成功！", {}, {}},
        {make("formula-without-result.xls", {header, {"600000", "=", "", "买入"}, {"000001", "#200", "", "卖出"},
                                             {"601318", "#300"}}),
         "导入完成，以下行未导入：\n第2行 600000：数量" + kUncomputed, {"000001", "601318"}, {2, 0}},
        // an index column before the code, as pandas writes by default
        {make("index-column.xlsx", {{"", "证券代码", "数量", "证券名称", "买卖方向"},
                                    {"#0", "600000", "#100", "浦发银行", "买入"},
                                    {"#1", "000001", "#200", "平安银行", "卖出"},
                                    {"#2", "601318", "#300", "中国平安"}}),
         "导入成功！", {}, {}},
        // a suffix that names another market than the code's, and a direction that is none
        {make("other-market.xlsx", {header, {"000001.SH", "#100", "", "买入"}, {"600000", "#100", "", "买"},
                                    {"601318.SH", "#300"}}),
         "导入完成，以下行未导入：\n第2行 000001.SH：代码与市场后缀不符\n第3行 600000：买卖方向“买”无法识别",
         {"601318"}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Leaves the self-defined mode of the previous round, so that the ETF typed next fills the
        // window and a stale import cannot pass for a new one.
        child<QCheckBox>("checkSelfBasket")->setChecked(false);
        typeEtf("510300");
        // Remembered for the case that imports nothing, where this basket must still be there
        // afterwards.
        const QStringList shown = codesOf(trade->items());
        EXPECT_EQ(importFile(c.path), QStringList{c.box});
        if (c.codes == QStringList{"-"}) {
            // nothing to import: the basket shown stays
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(codesOf(trade->items()), shown);
            continue;
        }
        QStringList codes = codesOf(trade->items());
        // Code and direction are sorted as a pair, so each direction stays with its code whatever
        // order the file has.
        std::vector<std::pair<QString, int>> items;
        for (const BasketItemRecord& item : trade->items())
            items.emplace_back(QString::fromLatin1(item.code), item.direction);
        std::sort(items.begin(), items.end());
        codes.clear();
        std::vector<int> itemDirections;
        for (const auto& item : items) {
            codes << item.first;
            itemDirections.push_back(item.second);
        }
        EXPECT_EQ(codes, c.codes.isEmpty() ? basket : c.codes);
        EXPECT_EQ(itemDirections, c.codes.isEmpty() ? directions : c.itemDirections);
        // only the rows named count among the samples without an item
        EXPECT_EQ(trade->skippedSamples(), int(c.box.count('\n')) - int(c.box.contains("已读取工作表")));
        EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    }
}

namespace {

// The import with the demo account logged in for real: what a press sends reaches the broker.
class BasketImportTradeTest : public BasketImportTest
{
protected:
    // Set in the constructor, which runs before SetUp, because the world is built there.
    BasketImportTradeTest() { realLogin = true; }
};

} // namespace

// A quantity beyond any basket's is named on import and left out; a quantity that would take
// more than ten orders of the largest size is refused by the manager, told at the press, and
// nothing reaches the broker.
TEST_F(BasketImportTradeTest, AnAbsurdQuantityIsNamedOnImportAndNeverBecomesThousandsOfOrders)
{
    // Five billion is out of range already on import, while two million passes and meets its limit
    // only when it is multiplied by the copies.
    const QString path = sheet("大数.xlsx", {kHeader,
                                            {"600000", "#5000000000", "#0", "买入"},
                                            {"600036", "#2000000", "#0", "买入"}});
    EXPECT_EQ(importFile(path),
              QStringList{QStringLiteral("导入完成，以下行未导入：\n第2行 600000：数量“5000000000”超出范围")});
    EXPECT_EQ(codesOf(trade->items()), QStringList{"600036"});
    // One item and one skipped row make two samples.
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "2"; }));
    // The copies multiply the quantity: 10 times 2000000 is 20000000. For 1e12 copies the box is
    // expected to tell 10000000000, far below the full product, so the quantity stays bounded
    // before the manager refuses it.
    struct Case
    {
        const char* copies;
        const char* told;
    } cases[] = {
        {"10", "开仓失败！<br>600036 买入 20000000 未委托：数量过大"},
        {"1e12", "开仓失败！<br>600036 买入 10000000000 未委托：数量过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        child<QComboBox>("cmbEntrustAmount")->setEditText(QString::fromLatin1(c.copies));
        // Lets the window work out the new quantities before the button is pressed.
        testkit::processEvents();
        // Counted in each round, so the comparison holds even if the account already has orders.
        const std::size_t before = sim::SimExchange::instance().accountOrders("880001").size();
        LibraryBoxAnswerer answerer;
        child<QPushButton>("btnTrade")->click();
        ASSERT_EQ(answerer.texts.size(), 2) << answerer.texts.join('|').toStdString();
        EXPECT_TRUE(answerer.texts[1].startsWith(QString::fromUtf8(c.told))) << answerer.texts[1].toStdString();
        // An order sent by mistake would need a moment to reach the exchange; comparing at once
        // could miss it.
        pump(500);
        EXPECT_EQ(sim::SimExchange::instance().accountOrders("880001").size(), before);
    }
}

// Cell texts, sheet names and file names of a workbook are shown as they are written, never as
// markup.
TEST_F(BasketImportTest, TheFilesOwnTextsShowLiterallyInTheBoxes)
{
    // Markup stands in the three places a file can bring it in: its name, a code cell and a
    // quantity cell.
    const QString path = sheet("<i>篮子.xlsx", {kHeader,
                                                   {"<b>600000</b>", "#100", "#0", "买入"},
                                                   {"600036", "<font color=red>1</font>", "#0", "买入"},
                                                   {"600000", "#100", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{QStringLiteral("导入完成，以下行未导入：\n"
                                                           "第3行 600036：数量“<font color=red>1</font>”不是数字")})
        << "the code cell <b>600000</b> is a code the table does not know, taken as written";
    EXPECT_EQ(basketList()->currentText(), "<i>篮子");
    const QString broken = files.file(QStringLiteral("<b>坏.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with the signature of a zip, so it looks like an .xlsx and fails while being read.
    // The space ends the hex escape; without it the b would be taken as another hex digit.
    file.write("PK\x03\x04 broken");
    file.close();
    const QStringList told = importFile(broken);
    ASSERT_EQ(told.size(), 1);
    // Compared as a start only, since the reason that follows the file name is not the point here.
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("导入失败！\n<b>坏.xlsx："))) << told[0].toStdString();
}

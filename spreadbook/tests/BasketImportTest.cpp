#include "BasketTradeWorld.h"
#include "WorkbookFixtures.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombModule.h"
#include <QFileDialog>
#include <QTimer>

using namespace comb;
using namespace combtest;

namespace {

QStringList g_logLines;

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
        openModule();
        g_logLines.clear();
        m_previousHandler = qInstallMessageHandler(keepLogLine);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        BasketTradeWorld::TearDown();
    }

    // Presses "导入篮子", picks path in the file dialog (or cancels it for an empty path),
    // answers every box and returns their texts; duringDialog runs while the dialog is open.
    QStringList importFile(const QString& path, const std::function<void(QFileDialog*)>& duringDialog = {})
    {
        LibraryBoxAnswerer answerer;
        answerer.duringBox = duringBox;
        bool picked = false;
        QTimer picker;
        QObject::connect(&picker, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(CombModule::importFileDialog());
            if (picked || !dialog || !dialog->isVisible())
                return;
            picked = true;
            dialogTitle = dialog->windowTitle();
            dialogFilters = dialog->nameFilters();
            dialogDirectory = dialog->directory().absolutePath();
            if (duringDialog)
                duringDialog(dialog);
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        picker.start(2);
        child<QPushButton>("btnImportBasket")->click();
        EXPECT_TRUE(picked);
        EXPECT_EQ(CombModule::importFileDialog(), nullptr);
        EXPECT_FALSE(trade->importRunning());
        return answerer.texts;
    }
    QString sheet(const char* name, const QList<QStringList>& rows)
    {
        const QString path = files.file(QString::fromUtf8(name));
        EXPECT_TRUE(workbook::writeXlsx(path, rows));
        return path;
    }
    std::vector<int> directionsOfItems()
    {
        std::vector<int> out;
        for (const BasketItemRecord& item : trade->items())
            out.push_back(item.direction);
        return out;
    }

    testkit::TempFolder files;
    std::function<void()> duringBox;
    QString dialogTitle;
    QStringList dialogFilters;
    QString dialogDirectory;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

const QStringList kHeader = {"证券代码", "数量", "金额", "方向"};

} // namespace

TEST_F(BasketImportTest, CodesStoredAsNumbersGetTheirZerosBackAndTheBasketIsNamedAfterTheFile)
{
    const QString path = sheet("my.basket.xlsx", {kHeader,
                                                  {"#1", "#200", "#0", "买入"},
                                                  {"#600000", "#300", "#0", "买入"},
                                                  {"AB12C3", "#100", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    EXPECT_EQ(dialogTitle, "选中Excel文件");
    EXPECT_EQ(dialogFilters, QStringList{"Import File(*.xls *.xlsx)"});
    EXPECT_EQ(dialogDirectory, QDir(".").absolutePath());
    EXPECT_EQ(codesOf(trade->items()), (QStringList{"000001", "600000", "AB12C3"}));
    // names come from the code table; a code it does not know has none
    EXPECT_EQ(win32::fromGbk(trade->items()[1].name), "浦发银行");
    EXPECT_STREQ(trade->items()[2].name, "");
    EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    EXPECT_TRUE(child<QCheckBox>("checkSelfBasket")->isChecked());
    EXPECT_TRUE(codeField()->isHidden());
    EXPECT_FALSE(basketList()->isHidden());
    EXPECT_EQ(basketList()->count(), 1);
    EXPECT_EQ(basketList()->currentText(), "my.basket");
    EXPECT_TRUE(g_logLines.filter("由xlsx读取").size() == 1) << g_logLines.join('\n').toStdString();
}

TEST_F(BasketImportTest, TheSheetsDirectionsDecideTheModeOfTheWindow)
{
    const struct
    {
        const char* name;
        QList<QStringList> rows;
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
        typeEtf("510300");
        directions()->setCurrentIndex(c.chooseSellFirst ? 1 : 0);
        EXPECT_EQ(importFile(sheet(c.name, c.rows)), QStringList{"导入成功！"});
        EXPECT_EQ(directions()->currentText(), c.shown);
        EXPECT_EQ(directions()->isEnabled(), c.shown != "自设方式");
        EXPECT_EQ(tradeButton(), c.button);
        EXPECT_EQ(directionsOfItems(), c.directions);
    }
}

TEST_F(BasketImportTest, RowsWithoutQuantityCountAsSamplesButGiveNoItem)
{
    const QString path = sheet("zeros.xlsx", {kHeader,
                                              {"600000", "#100", "#0", "买入"},
                                              {"600036", "#0", "#0", "买入"},
                                              {"000001", "abc", "#0", "买入"},
                                              {"600016", "#-5", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    EXPECT_EQ(codesOf(trade->items()), QStringList{"600000"});
    EXPECT_EQ(trade->skippedSamples(), 3);
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") != "-"; }));
    EXPECT_EQ(label("labelPosCountValue"), "4");
    EXPECT_EQ(codesOf(samples->samples()), QStringList{"600000"});
}

TEST_F(BasketImportTest, SheetsThatGiveNoTradeableBasketAreRefused)
{
    const struct
    {
        const char* name;
        QList<QStringList> rows;
        QString box;
        bool keepsBasket;   // a sheet without data rows fails before the window's basket is dropped
    } cases[] = {
        {"margin.xlsx",
         {kHeader, {"600000", "#100", "#0", "买入"}, {"600036", "#100", "#0", "融资买入"}},
         "篮子设置的委托方式不正确，请重新设置篮子！", false},
        {"header.xlsx", {kHeader}, "导入失败！", true},
        {"no-quantity.xlsx", {kHeader, {"600000", "#0", "#0", "买入"}}, "导入失败！", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeEtf("510300");
        const std::size_t before = trade->items().size();
        EXPECT_EQ(importFile(sheet(c.name, c.rows)), QStringList{c.box});
        EXPECT_EQ(trade->items().size(), c.keepsBasket ? before : 0u);
        EXPECT_NE(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    }
}

TEST_F(BasketImportTest, AnUnreadableFileStopsSilentlyAndLeavesTheBasketAsItWas)
{
    const QString good = sheet("good.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}});
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"truncated.xlsx", bytes.left(bytes.size() / 2)}, {"garbage.xls", "no workbook"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeEtf("510300");
        const std::size_t before = trade->items().size();
        const QString path = files.file(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        g_logLines.clear();
        EXPECT_TRUE(importFile(path).isEmpty());
        EXPECT_EQ(trade->items().size(), before);
        EXPECT_EQ(codeField()->text(), "510300");
        const QStringList failures = g_logLines.filter("导入篮子失败");
        ASSERT_EQ(failures.size(), 1) << g_logLines.join('\n').toStdString();
        EXPECT_TRUE(failures[0].contains(path)) << failures[0].toStdString();
    }
}

TEST_F(BasketImportTest, ACancelledDialogChangesNothing)
{
    typeEtf("510300");
    const auto before = codesOf(trade->items());
    EXPECT_TRUE(importFile(QString()).isEmpty());
    EXPECT_EQ(codesOf(trade->items()), before);
    EXPECT_EQ(codeField()->text(), "510300");
    EXPECT_FALSE(child<QCheckBox>("checkSelfBasket")->isChecked());
}

TEST_F(BasketImportTest, WhileAnImportRunsTheBasketControlsDoNothing)
{
    const QString path = sheet("running.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}});
    bool checked = false;
    duringBox = [&] {
        // the success box is shown before the import ends
        ASSERT_TRUE(trade->importRunning());
        child<QCheckBox>("checkSelfBasket")->setChecked(false);
        checked = child<QCheckBox>("checkSelfBasket")->isChecked();
        basketList()->setCurrentIndex(-1);
        child<QPushButton>("btnTrade")->click();
    };
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    EXPECT_FALSE(checked);
    // nothing ran: the items stand, no position was opened
    EXPECT_EQ(codesOf(trade->items()), QStringList{"600000"});
    EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    EXPECT_TRUE(positions().empty());
}

TEST_F(BasketImportTest, TheLockScreenHidesAndShowsTheOpenFileDialog)
{
    bool hidden = false;
    bool shownAgain = false;
    importFile(QString(), [&](QFileDialog* dialog) {
        SendMessage(CombModule::mainWindow(), WM_LOCKSCREEN_STATE, 0, 0);
        hidden = !dialog->isVisible();
        SendMessage(CombModule::mainWindow(), WM_LOCKSCREEN_STATE, 1, 0);
        shownAgain = dialog->isVisible();
    });
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

TEST_F(BasketImportTest, AnImportedBasketIsPricedAndTradedLikeAnyOther)
{
    const QString path = sheet("两只.xlsx", {kHeader, {"600000", "#100", "#0", "买入"}, {"600036", "#200", "#0", "买入"}});
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "2"; }));
    for (const BasketItemRecord& item : trade->items())
        EXPECT_GT(+item.orderPrice, 0) << item.code;
    LibraryBoxAnswerer answerer;
    child<QPushButton>("btnTrade")->click();
    // this world's account has no broker session: the manager sends nothing and says why
    ASSERT_EQ(answerer.texts.size(), 2) << answerer.texts.join('|').toStdString();
    EXPECT_TRUE(answerer.texts[0].contains("两只"));
    EXPECT_TRUE(answerer.texts[1].startsWith("开仓失败！<br>600000 买入 100 未委托：账户未登录"));
    const std::vector<ArbPositionRecord> made = positions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(win32::fromGbk(made[0].name), "两只");
}

TEST_F(BasketImportTest, AnXlsWorkbookImportsAsAnXlsxDoes)
{
    const QString path = files.file("旧格式.xls");
    ASSERT_TRUE(workbook::writeXls(path, {kHeader, {"#1", "#200", "#0", "卖出"}, {"#600000", "#0", "#0", "买入"}}));
    EXPECT_EQ(importFile(path), QStringList{"导入成功！"});
    EXPECT_EQ(codesOf(trade->items()), QStringList{"000001"});
    EXPECT_EQ(directionsOfItems(), std::vector<int>{2});
    EXPECT_EQ(trade->skippedSamples(), 1);
    EXPECT_EQ(basketList()->currentText(), "旧格式");
    EXPECT_EQ(g_logLines.filter("由xls读取").size(), 1) << g_logLines.join('\n').toStdString();
}

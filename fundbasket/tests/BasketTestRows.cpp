/*
 * Builds the records and the table that the basket tests and the screenshot probe share. basketRow
 * gives one quiet constituent; basketRows numbers copies of it, and fixtureBasket overwrites many
 * of its fields from a fixed list, so a change to the defaults reaches both. makeBasketTable joins
 * view, model, proxy and delegate but loads no rows; the caller does that with setBasketData.
 * Prices are whole ten-thousandths, so 100000 shows as 10.00.
 */
#include "BasketTestRows.h"

#include "fundbasket/basket/basketdelegate.h"
#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "platform/win32/CodePage.h"
#include "viewkit/table/BaseTableProxy.h"
#include <cstring>

namespace baskettest {

BasketListInfo basketRow(const char* code, const char* name)
{
    BasketListInfo row;
    // Fields not set below have to read as zero: tests count on a row with no holding and no
    // quantity to trade.
    std::memset(&row, 0, sizeof row);
    win32::copyGbk(row.code, sizeof row.code, QString::fromUtf8(code));
    win32::copyGbk(row.name, sizeof row.name, QString::fromUtf8(name));
    row.componentQty = 100;
    row.cashFlag = '1';
    row.lastPrice = 100000;
    row.preClosePrice = 100000;
    // Read as hours, minutes, seconds and milliseconds: 93000000 shows as 09:30:00.000.
    row.quoteTime = 93000000;
    row.buyPriceFixed = 2;
    row.buyPriceType = 23;
    row.sellPriceFixed = 2;
    row.sellPriceType = 23;
    row.buyDepthPercent = 10000;
    row.sellDepthPercent = 10000;
    return row;
}

QList<BasketListInfo> basketRows(int count)
{
    QList<BasketListInfo> rows;
    // The temporary byte array lives until append returns, so the pointer from constData is still
    // valid while basketRow reads it. A count of zero or less gives an empty list.
    for (int i = 0; i < count; ++i)
        rows.append(basketRow(QByteArray::number(600000 + i).constData()));
    return rows;
}

QList<BasketListInfo> fixtureBasket()
{
    struct Constituent
    {
        const char* code;
        const char* name;
        int qty;
        char flag;
        std::int64_t last;
        std::int64_t preClose;
        int status;
        std::int64_t buyDepth;
        std::int64_t sellDepth;
        std::int64_t hold;
    };
    static const Constituent constituents[] = {
        {"600519", "贵州茅台", 100, '1', 17251800, 17100000, 0, 10000, 10000, 200},
        {"601318", "中国平安", 1300, '1', 482300, 486500, 0, 10000, 7500, 2600},
        {"600036", "招商银行", 2100, '1', 337100, 335000, 0, 10000, 10000, 0},
        {"000858", "五粮液", 400, '3', 1423000, 1409000, 0, 6200, 10000, 400},
        {"000333", "美的集团", 700, '3', 702500, 702500, 0, 10000, 10000, 700},
        {"300750", "宁德时代", 300, '3', 1985600, 1805100, 1, -1, 10000, 0},
        {"601012", "隆基绿能", 1100, '1', 0, 186400, 3, 10000, 10000, 1100},
        {"600900", "长江电力", 2500, '2', 264800, 263900, 0, 10000, 10000, 5000},
        {"002594", "比亚迪", 200, '4', 2451000, 2723300, 2, 10000, -1, 200},
        {"601166", "兴业银行", 3200, '1', 190200, 191000, 0, 10000, 10000, 0},
        {"000001", "平安银行", 3500, '3', 110800, 110600, 0, 8800, 10000, 3500},
        {"600276", "恒瑞医药", 1000, '1', 451900, 447300, 0, 10000, 10000, 0},
    };
    QList<BasketListInfo> rows;
    // Plain adding works as a clock here because the seconds never pass 59: twelve rows add 11 *
    // 1317 = 14487 at most, ending at 93026832, which is 09:30:26.832.
    int time = 93012345;
    for (const Constituent& c : constituents) {
        BasketListInfo row = basketRow(c.code, c.name);
        row.componentQty = c.qty;
        row.cashFlag = c.flag;
        row.lastPrice = c.last;
        row.preClosePrice = c.preClose;
        row.priceStatus = c.status;
        // A row without a last price falls back to the previous close: 601012 has 0 and 186400, so
        // its price is 186400 and its change 0 percent instead of -100.
        const std::int64_t price = c.last > 0 ? c.last : c.preClose;
        row.changePercent = c.preClose > 0 ? double(price - c.preClose) / double(c.preClose) * 100.0 : 0;
        row.quoteTime = time;
        time += 1317;
        if (c.status != 3 && c.status != 1) {
            row.buyQty = c.qty;
            row.buyPrice = price + 100;
        }
        row.buyPriceType = c.status == 0 ? 23 : 11;
        row.buyDepthPercent = c.buyDepth;
        if (c.status != 3 && c.status != 2) {
            row.sellQty = c.hold > 0 ? c.qty : 0;
            row.sellPrice = price - 100;
        }
        row.sellPriceFixed = c.code[5] == '8' ? 1 : 2;
        row.sellPriceType = 13;
        row.sellDepthPercent = c.sellDepth;
        // What is held beyond the basket's need: 601318 holds 2600 and needs 1300, so 1300 are
        // kept and stockUsedQty below is also 1300.
        row.keepQty = c.hold > c.qty ? c.hold - c.qty : 0;
        // Flags are compared as characters, so '2', '3' and '4' get amounts and '1' gets none. For
        // 000858, 142.30 * 400 = 56920, which gives 62612 here and 51228 for redemption.
        row.creationReplaceAmount = c.flag >= '2' ? double(price) / 10000.0 * c.qty * 1.1 : 0;
        row.redemptionReplaceAmount = c.flag >= '2' ? double(price) / 10000.0 * c.qty * 0.9 : 0;
        row.holdQty = c.hold;
        row.usableQty = c.hold;
        row.stockUsedQty = c.hold > 0 && c.flag != '2' ? std::min<std::int64_t>(c.hold, c.qty) : 0;
        row.redeemableQty = c.hold;
        row.mustCashAmount = c.flag == '2' ? double(price) / 10000.0 * c.qty : 0;
        row.componentValue = double(price) / 10000.0 * c.qty;
        row.bidVolume = 12000 + c.qty * 7;
        row.askVolume = 9800 + c.qty * 5;
        rows.append(row);
    }
    return rows;
}

ETFMonitor etfRow(const char* code, const char* name, int market)
{
    ETFMonitor row;
    std::memset(&row, 0, sizeof row);
    win32::copyGbk(row.code, sizeof row.code, QString::fromUtf8(code));
    win32::copyGbk(row.name, sizeof row.name, QString::fromUtf8(name));
    row.market = market;
    return row;
}

BasketTable makeBasketTable(QWidget* parent)
{
    auto* view = new BasketView(parent);
    // Model and delegate get the view as parent, so a caller has just the view to delete.
    auto* model = new BasketModel(view);
    model->setCheckItemColumn(BasketModel::UntradeColumn);
    model->setCheckCompareColumn(BasketModel::CodeColumn);
    view->setTableModel(model);
    // The proxy is asked for after setTableModel, and its settings are skipped if the view has
    // none.
    if (BaseTableProxy* proxy = view->getTableProxy()) {
        proxy->setOrderColumn(BasketModel::OrderColumn);
        proxy->setFilterEnable(true);
    }
    auto* delegate = new BasketDelegate(view);
    delegate->setBasketModel(model);
    delegate->setBasketProxy(view->getTableProxy());
    view->setTableDelegate(delegate);
    view->setHorHeaderLabels(BasketModel::columnDeclarations());
    view->setFrozenColumnCount(9);
    return {view, model, delegate};
}

} // namespace baskettest

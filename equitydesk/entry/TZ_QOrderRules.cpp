/*
 * Holds the two sets of settings and message texts that make one shared order path behave like the
 * quick order or the sweep dialog. Each set is built once by its own function and handed out as a
 * constant reference. The builders start from the defaults of the struct and assign only what
 * differs, so changing a default also changes the dialog that does not override it. A text left
 * out would stay empty and show up as a message without words.
 */
#include "equitydesk/entry/TZ_QOrderRules.h"

#include "equitydesk/EquityDeskValues.h"

namespace {

// The quick order dialog ends its messages with "!", the sweep dialog mostly with "！" or
// nothing; the texts are those the users know.
TZ_QOrderRules makeQuickOrder()
{
    TZ_QOrderRules r;
    r.acceptsNewIssueKinds = true;
    r.logId = equitydesk::kModuleLogId;
    r.marketQuestionWidth = 365;
    r.exchangeUnknownWidth = 300;
    r.tradeLinkDown = QStringLiteral("交易服务器尚未连接,不允许进行交易!");
    // This one is asked as a question: the answer decides whether the order goes on, while a lost
    // trade link ends it.
    r.marketLinkDown = QStringLiteral("现货行情服务器尚未连接,是否继续委托下单?");
    r.unsupportedKind = QStringLiteral("不支持该交易类型!");
    r.badCode = QStringLiteral("请输入正确的证券代码!");
    r.suspended = QStringLiteral("停牌股票，不允许发单!");
    r.badPrice = QStringLiteral("请输入正确的委托价格!");
    r.badQuantity = QStringLiteral("请输入正确的委托数量!");
    r.exchangeUnknown = QStringLiteral("行情市场类别转交易市场类型失败!");
    r.noHolder = QStringLiteral("未成功获取该证券代码对应市场的股东!");
    r.splitFailed = QStringLiteral("拆单失败,不允许委托");
    r.sendFailed = QStringLiteral("发送委托失败!");
    r.noPriceType = QStringLiteral("请选择委托价格类型!");
    r.noSnapshot = QStringLiteral("无法获取行情快照!");
    // A copy, so it must come after badPrice is set; placed higher it would copy an empty text.
    r.emptyStarPrice = r.badPrice;
    r.zeroTick = QStringLiteral("最小价格变动数据有误!");
    r.offTickGrid = r.badPrice;
    r.badProtectionPrice = QStringLiteral("请输入正确的保护价格!");
    r.callAuction = QStringLiteral("集合竞价阶段无法进行市价委托!");
    // The figure in the text, one million, is the same limit the order path keeps as its own
    // constant, so both have to change together.
    r.afterHoursLimit = QStringLiteral("超过盘口固定限价100万!");
    // The order path puts the bound in place of %1, so a reworded text must keep the marker.
    r.limitBuyBelow = QStringLiteral("买入股数须不少于%1!");
    r.limitBuyAbove = QStringLiteral("买入股数须不超过%1!");
    r.marketBuyBelow = QStringLiteral("市价买入股数须不少于%1!");
    r.marketBuyAbove = QStringLiteral("市价买入股数须不超过%1!");
    r.buyFloor = QStringLiteral("买入股数须大于%1!");
    r.notEnoughSellable = QStringLiteral("可卖数量不足!");
    return r;
}

TZ_QOrderRules makeSweep()
{
    TZ_QOrderRules r;
    // With this set, an order is cut only when its quantity exceeds the maximum, and by the
    // sender's own routine instead of the trading core.
    r.splitOnlyAboveMaximum = true;
    r.focusQuantityAfterSending = true;
    r.resetClearsName = false;
    r.buyableFollowsAutomaticLevel = true;
    // An after-hours buy of a STAR share is then measured against the market-order bounds.
    r.limitBoundsForAfterHours = false;
    // Affects other than STAR shares only, since the STAR checks cap a typed price in either
    // dialog.
    r.capLimitPrice = false;
    r.logId = equitydesk::kSweepAndTriggerLogId;
    r.marketQuestionWidth = 380;
    r.exchangeUnknownWidth = 320;
    r.tradeLinkDown = QStringLiteral("交易服务器尚未连接,不允许进行交易！");
    r.marketLinkDown = QStringLiteral("现货行情服务器尚未连接,是否继续委托下单?");
    r.unsupportedKind = QStringLiteral("不支持该交易类型");
    r.badCode = QStringLiteral("请输入正确的证券代码！");
    r.suspended = QStringLiteral("停牌股票，不允许发单！");
    r.badPrice = QStringLiteral("请输入正确的委托价格！");
    r.badQuantity = QStringLiteral("请输入正确的委托数量！");
    r.exchangeUnknown = QStringLiteral("行情市场类别转交易市场类型失败");
    r.noHolder = QStringLiteral("未成功获取该证券代码对应市场的股东！");
    r.splitFailed = QStringLiteral("拆单失败,不允许委托");
    r.sendFailed = QStringLiteral("发送委托失败！");
    r.noPriceType = QStringLiteral("请选择委托价格类型！");
    r.noSnapshot = QStringLiteral("无法获取行情快照！");
    r.emptyStarPrice = QStringLiteral("请输入正确的委托价格");
    r.zeroTick = QStringLiteral("最小价格变动数据有误");
    r.offTickGrid = QStringLiteral("请输入正确的委托价格");
    r.badProtectionPrice = QStringLiteral("请输入正确的保护价格！");
    r.callAuction = QStringLiteral("集合竞价阶段无法进行市价委托！");
    r.afterHoursLimit = QStringLiteral("超过盘口固定限价100万");
    r.limitBuyBelow = QStringLiteral("买入股数须不少于%1！");
    r.limitBuyAbove = QStringLiteral("买入股数须不超过%1！");
    r.marketBuyBelow = QStringLiteral("市价买入股数须不少于%1！");
    r.marketBuyAbove = QStringLiteral("市价买入股数须不超过%1！");
    r.buyFloor = QStringLiteral("买入股数须大于%1！");
    r.notEnoughSellable = QStringLiteral("可卖数量不足!");
    return r;
}

} // namespace

// The static local is built on the first call, and C++ guarantees that this happens once even with
// several threads. The reference stays valid until the program ends, so it can be stored.
const TZ_QOrderRules& TZ_QOrderRules::quickOrder()
{
    static const TZ_QOrderRules rules = makeQuickOrder();
    return rules;
}

const TZ_QOrderRules& TZ_QOrderRules::sweep()
{
    static const TZ_QOrderRules rules = makeSweep();
    return rules;
}

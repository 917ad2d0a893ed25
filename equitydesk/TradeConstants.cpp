/*
 * Holds the label tables and the lookups that turn combo box texts into numbers for orders. The
 * combo boxes store list positions as item data, and those differ from list to list, so the way
 * back to a code goes through the text: priceTypeFromText for board levels, priceTypeFromCombo for
 * order price types. A label therefore has to be spelled the same in every table it appears in.
 */
#include "equitydesk/TradeConstants.h"

#include <QComboBox>
#include <QIcon>
#include <QWidget>
#include <algorithm>

namespace equitydesk {

// The order is fixed: levelValue and isFiveLevel calculate from the index in this table.
const char* const kBoardLevelLabels[kBoardLevelCount] = {
    "自动盘口", "涨停价", "卖⑩", "卖⑨", "卖⑧", "卖⑦", "卖⑥", "卖⑤", "卖④", "卖③", "卖②", "卖①",
    "最新价", "买①", "买②", "买③", "买④", "买⑤", "买⑥", "买⑦", "买⑧", "买⑨", "买⑩", "跌停价",
};

const char* const kShenzhenPriceTypes[kPriceTypeListSize] = {
    "限价委托", "对手最优价格", "本方最优价格", "最优五档剩余撤销", "即时成交剩余撤销", "全额成交或撤销", "盘后固定价", "",
};
const char* const kShanghaiPriceTypes[kPriceTypeListSize] = {
    "限价委托", "最优五档剩余撤销", "最优五档剩余转限", "", "", "", "", "",
};
const char* const kStarPriceTypes[kPriceTypeListSize] = {
    "限价委托", "对手最优价格", "本方最优价格", "最优五档剩余撤销", "最优五档剩余转限", "盘后固定价", "", "",
};

namespace {

// Board level labels and their PRICETYPE values: index 1 (limit-up) 0, the asks 1 .. 10, the
// last 11, the bids 12 .. 21, then 23 automatic and 24 limit-down.
int levelValue(int index)
{
    if (index == 0)
        return 23;
    if (index == kBoardLevelCount - 1)
        return 24;
    // Asks count down from ten: 卖⑩ at index 2 gives 1, 卖① at 11 gives 10, and 买① at 13 gives 12.
    return index - 1;
}

bool isFiveLevel(int index)
{
    // Leaves out indexes 2 to 6 (卖⑩ to 卖⑥) and 18 to 22 (买⑥ to 买⑩), so 14 of the 24 remain.
    return !(index >= 2 && index <= 6) && !(index >= 18 && index <= 22);
}

struct PriceTypeName
{
    const char* text;
    int code;
};

const PriceTypeName priceTypeNames[] = {
    {"限价委托", PRICE_LIMIT},
    {"对手最优价格", PRICE_OPPONENT_BEST},
    {"本方最优价格", PRICE_OWN_BEST},
    {"即时成交剩余撤销", PRICE_IMMEDIATE_CANCEL},
    {"最优五档剩余撤销", PRICE_BEST_FIVE_CANCEL},
    {"全额成交或撤销", PRICE_ALL_OR_CANCEL},
    {"最优五档剩余转限", PRICE_BEST_FIVE_LIMIT},
    {"盘后固定价", PRICE_AFTER_HOURS},
};

} // namespace

QStringList fiveLevelLabels()
{
    QStringList labels;
    for (int i = 0; i < kBoardLevelCount; ++i) {
        if (isFiveLevel(i))
            labels << QString::fromUtf8(kBoardLevelLabels[i]);
    }
    return labels;
}

void fillFiveLevelCombo(QComboBox* box)
{
    if (!box)
        return;
    box->clear();
    const QStringList labels = fiveLevelLabels();
    // The item data is the position in the short list: 最新价 is 7 here but 12 in the full table.
    for (int i = 0; i < labels.size(); ++i)
        box->addItem(labels[i], i);
    // Adding to an empty combo box selects its first item, so the selection is taken back.
    box->setCurrentIndex(-1);
}

int priceTypeFromText(const QString& label)
{
    for (int i = 0; i < kBoardLevelCount; ++i) {
        if (label == QString::fromUtf8(kBoardLevelLabels[i]))
            return levelValue(i);
    }
    return -1;
}

bool fillPriceTypeCombo(QComboBox* box, int market, bool isStarMarket, int securityType)
{
    if (!box)
        return false;
    // Remembered as text before the clear, because one type sits at different positions: 最优五档剩余撤销
    // is 3 in the Shenzhen list and 1 in the Shanghai list.
    const QString current = box->currentText();
    box->clear();
    const char* const* list = kShenzhenPriceTypes;
    int count = 6;
    // The first match wins: the STAR list ignores the security type, and type 22 gets only 限价委托
    // whatever the market. Only market 0 with type 18 reaches the seventh Shenzhen entry.
    if (isStarMarket) {
        list = kStarPriceTypes;
        count = 6;
    } else if (securityType == 22) {
        count = 1;
    } else if (market == 1) {
        list = kShanghaiPriceTypes;
        count = 3;
    } else if (market == 0 && securityType == 18) {
        count = 7;
    }
    int selected = 0;
    for (int i = 0; i < count; ++i) {
        const QString text = QString::fromUtf8(list[i]);
        box->addItem(QIcon(), text, i);
        if (text == current)
            selected = i;
    }
    box->setCurrentIndex(selected);
    return true;
}

int priceTypeFromCombo(const QComboBox* box)
{
    if (!box)
        return PRICE_LIMIT;
    const QString text = box->currentText();
    for (const PriceTypeName& name : priceTypeNames) {
        if (text == QString::fromUtf8(name.text))
            return name.code;
    }
    return PRICE_LIMIT;
}

void enablePriceInputs(QWidget* first, QWidget* second, int priceTypeCode, bool isStarMarket)
{
    // Covers codes 2 to 7; limit orders (1) and after-hours orders (13) keep their price inputs.
    const bool marketPrice = priceTypeCode >= PRICE_OPPONENT_BEST && priceTypeCode <= PRICE_BEST_FIVE_LIMIT;
    const bool enabled = isStarMarket || !marketPrice;
    if (first)
        first->setEnabled(enabled);
    if (second)
        second->setEnabled(enabled);
}

void groupThousands(QString& digits)
{
    const int length = digits.size();
    QString reversed = digits;
    std::reverse(reversed.begin(), reversed.end());
    const int limits[] = {3, 6, 9, 12};
    // Each position allows for the commas already inserted: 3, 6 + 1, 9 + 2, 12 + 3. "1234567"
    // reversed is "7654321", then "765,4321", then "765,432,1", which turns back into "1,234,567".
    const int positions[] = {3, 7, 11, 15};
    for (int i = 0; i < 4; ++i) {
        if (length > limits[i])
            reversed.insert(positions[i], QLatin1Char(','));
    }
    std::reverse(reversed.begin(), reversed.end());
    digits = reversed;
}

} // namespace equitydesk

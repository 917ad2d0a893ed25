#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Texts and small rules that the stock module's entry dialogs and views share: the price
// levels of a quote board, the order price types each exchange takes, their numbers for the
// trading core, the switch of the price inputs and thousands grouping.
namespace equitydesk {

// The 24 board level labels: automatic level, limit-up, ask 10 .. 1, last, bid 1 .. 10, limit-down.
constexpr int kBoardLevelCount = 24;
extern const char* const kBoardLevelLabels[kBoardLevelCount];
// The 14 labels of the five-level combo boxes (ask and bid 6 to 10 left out), in order.
QStringList fiveLevelLabels();
// Fills a level combo box with the five-level labels (item data 0 to 13), nothing selected.
void fillFiveLevelCombo(QComboBox* box);

// Order price types (the codes PrepareData0200 takes) with their combo texts.
constexpr int PRICE_LIMIT = 1;               // 限价委托
constexpr int PRICE_OPPONENT_BEST = 2;       // 对手最优价格
constexpr int PRICE_OWN_BEST = 3;            // 本方最优价格
constexpr int PRICE_IMMEDIATE_CANCEL = 4;    // 即时成交剩余撤销
constexpr int PRICE_BEST_FIVE_CANCEL = 5;    // 最优五档剩余撤销
constexpr int PRICE_ALL_OR_CANCEL = 6;       // 全额成交或撤销
constexpr int PRICE_BEST_FIVE_LIMIT = 7;     // 最优五档剩余转限
constexpr int PRICE_AFTER_HOURS = 13;        // 盘后固定价

// The lists of each exchange: eight texts each, empty beyond the listed entries.
constexpr int kPriceTypeListSize = 8;
extern const char* const kShenzhenPriceTypes[kPriceTypeListSize];   // 7 entries
extern const char* const kShanghaiPriceTypes[kPriceTypeListSize];   // 3 entries
extern const char* const kStarPriceTypes[kPriceTypeListSize];       // 6 entries

// The trading core's PRICETYPE of a board level label; -1 for any other text.
int priceTypeFromText(const QString& label);
// Refills the box with the price types allowed for the security, keeping the current one
// when it is still offered (else "限价委托"); false for a null box.
bool fillPriceTypeCombo(QComboBox* box, int market, bool isStarMarket, int securityType);
// The order price-type code of the box's current text; 1 for any other text or a null box.
int priceTypeFromCombo(const QComboBox* box);
// Both inputs enabled, except disabled for a market-price type outside the STAR market.
void enablePriceInputs(QWidget* first, QWidget* second, int priceTypeCode, bool isStarMarket);
// "1234567" -> "1,234,567"; at most four commas. For unsigned digit strings.
void groupThousands(QString& digits);

} // namespace equitydesk

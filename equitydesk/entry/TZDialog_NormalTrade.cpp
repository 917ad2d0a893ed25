/*
 * Runs the quick order form: buttons and hot keys end in the same handlers, which send a buy, a
 * sale, or a creation or redemption of a fund. Buy and sell hand a trade type to the inherited
 * sendOrder, while sendCreationRedemption checks, confirms and builds its own request. Hot keys
 * arrive through keyPressEvent, either directly or from eventFilter when an input field has the
 * focus, and the two share keyHandledByFilter so that one press acts once. The hot key records
 * behind the button captions must be loaded before the captions are drawn, both at start and after
 * a settings change.
 */
#include "equitydesk/entry/TZDialog_NormalTrade.h"

#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QBaseData.h"
#include "equitydesk/entry/TZ_QOrderSender.h"
#include "include/WindowMessageIds.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>
#include <new>

namespace {

// The order in which keyPressEvent tries the keys; the first match wins. Its loops count to a
// literal 4, so a new entry here needs them changed too.
constexpr int kHotKeyIds[] = {equitydesk::HOTKEY_BUY, equitydesk::HOTKEY_SELL, equitydesk::HOTKEY_PURCHASE,
                              equitydesk::HOTKEY_REDEEM};

// The punctuation keys by their two characters (shifted first) and the Qt keys that the
// unshifted and the shifted press report.
struct PunctuationKey
{
    const char* shifted;
    const char* plain;
    int plainKey;
    int shiftedKey;
};

const PunctuationKey kPunctuationKeys[] = {
    {":", ";", Qt::Key_Semicolon, Qt::Key_Colon},       {"+", "=", Qt::Key_Equal, Qt::Key_Plus},
    {"<", ",", Qt::Key_Comma, Qt::Key_Less},            {"_", "-", Qt::Key_Minus, Qt::Key_Underscore},
    {">", ".", Qt::Key_Period, Qt::Key_Greater},        {"?", "/", Qt::Key_Slash, Qt::Key_Question},
    {"~", "`", Qt::Key_QuoteLeft, Qt::Key_AsciiTilde},  {"{", "[", Qt::Key_BracketLeft, Qt::Key_BraceLeft},
    {"|", "\\", Qt::Key_Backslash, Qt::Key_Bar},        {"}", "]", Qt::Key_BracketRight, Qt::Key_BraceRight},
    {"\"", "'", Qt::Key_Apostrophe, Qt::Key_QuoteDbl},
};

} // namespace

TZDialog_NormalTrade::TZDialog_NormalTrade(QWidget* parent)
    : TZ_QOrderEntryBase(TZ_QBaseData::KIND_QUICK_ORDER, TZ_QOrderEntryForm::QuickOrder, TZ_QOrderRules::quickOrder(),
                         parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (QWidget* watched : std::initializer_list<QWidget*>{ui.editStockCode, ui.iSpinEntrustAmount, ui.dSpinEntrustPrice,
                                                            ui.btnBuy, ui.btnSell, ui.btnPurchase, ui.btnRedeem})
        watched->installEventFilter(this);
    initialise();
    connect(ui.btnBuy, &QPushButton::clicked, this, &TZDialog_NormalTrade::onBuy);
    connect(ui.btnSell, &QPushButton::clicked, this, &TZDialog_NormalTrade::onSell);
    connect(ui.btnPurchase, &QPushButton::clicked, this, [this] { sendCreationRedemption(QStringLiteral("申购")); });
    connect(ui.btnRedeem, &QPushButton::clicked, this, [this] { sendCreationRedemption(QStringLiteral("赎回")); });
    // Listens to clicked, which setChecked does not emit: restoring the switch below does not
    // store it again, and the captions have to be refreshed by a call of their own.
    connect(ui.checkFastKey, &QCheckBox::clicked, this, [this](bool on) {
        equitydesk::keepHotKeysSwitchedOn(on);
        updateButtonCaptions(on);
    });
    // Comes before updateButtonCaptions, which reads the records loaded here.
    reloadTradeSettings();
    // the switch is the user's: it stays as it was left when the module opens again
    ui.checkFastKey->setChecked(equitydesk::hotKeysSwitchedOn());
    updateButtonCaptions(ui.checkFastKey->isChecked());
}

TZDialog_NormalTrade::~TZDialog_NormalTrade()
{
    TZ_TradeSet_ReleasePtr(hotKeyRecords, true);
}

void TZDialog_NormalTrade::lookUpEtf(const QString& code)
{
    // A code like 512340, or one starting with 159, is looked up as it stands and shows the list
    // button. 512341 is looked up as 512340 with the button hidden. A 51 code with another last
    // digit changes nothing, so the button stays as the previous code left it.
    if ((code.startsWith(QLatin1String("51")) && code.endsWith(QLatin1Char('0'))) || code.startsWith(QLatin1String("159"))) {
        data->loadEtfInfo(code, data->market);
        ui.btnEtfListInfo->show();
    } else if (code.startsWith(QLatin1String("51")) && code.endsWith(QLatin1Char('1'))) {
        // a creation/redemption code: the list is that of its trading code
        data->loadEtfInfo(code.left(5) + QLatin1Char('0'), data->market);
        ui.btnEtfListInfo->hide();
    } else if (!code.startsWith(QLatin1String("51"))) {
        ui.btnEtfListInfo->hide();
    }
}

void TZDialog_NormalTrade::onBuy()
{
    if (data->code.isEmpty()) {
        showBox(QStringLiteral("请输入正确的证券代码!"));
        focusAndSelect(ui.editStockCode);
        return;
    }
    // A new issue goes out as trade type 60 instead of the ordinary 1; a sale is always 2.
    sendOrder(TZ_QOrderSender::isNewIssue(*data) ? 60 : 1);
}

void TZDialog_NormalTrade::onSell()
{
    if (data->code.isEmpty()) {
        showBox(QStringLiteral("请输入正确的证券代码!"));
        focusAndSelect(ui.editStockCode);
        return;
    }
    sendOrder(2);
}

// The numbers come in pairs, creation first. Funds handled under their own code are tested before
// etfType, so they get 9 and 10 whatever that holds; an etfType other than 1 or 2 ends in 3 and 4.
// Any text but the two operation names gives -1.
int TZDialog_NormalTrade::creationRedemptionCode(const QString& op) const
{
    const bool creation = op == QStringLiteral("申购");
    if (!creation && op != QStringLiteral("赎回"))
        return -1;
    if (isCreatedFund())
        return creation ? 9 : 10;
    if (data->etfType == 1)
        return creation ? 50 : 51;
    if (data->etfType == 2)
        return creation ? 5 : 6;
    return creation ? 3 : 4;
}

bool TZDialog_NormalTrade::isCreatedFund() const
{
    // the funds created and redeemed under their own code (trade types 9 and 10)
    const int lowByte = data->securityType & 0xFF;
    // Only the low byte decides: a securityType of 290 (0x122) counts as 34 here.
    return lowByte == 34 || lowByte == 39;
}

// The checks run in sequence and the first failure ends the call, so no request is allocated
// before the user has agreed or has switched the question off.
void TZDialog_NormalTrade::sendCreationRedemption(const QString& op)
{
    TZ_QOrderSender sender(*this);
    if (!sender.checkLinks())
        return;
    if (data->code.isEmpty()) {
        sender.refuse(QStringLiteral("请输入正确的ETF代码!"));
        focusAndSelect(ui.editStockCode);
        return;
    }
    if (marketStatus == 3) {
        sender.refuse(QStringLiteral("停牌股票，不允许发单!"));
        focusAndSelect(ui.editStockCode);
        return;
    }
    QString orderCode = data->code;
    // These codes are ordered under the separate etfCode, not the one typed in, and the
    // confirmation text shows that replacement. Other codes keep their own, provided they are a
    // fund of the own-code kind or have an ETF list.
    if (orderCode.startsWith(QLatin1String("51")) || orderCode.startsWith(QLatin1String("159"))) {
        if (data->etfCode.isEmpty()) {
            sender.refuse(QStringLiteral("找不到ETF申赎代码!"));
            focusAndSelect(ui.editStockCode);
            return;
        }
        orderCode = data->etfCode;
    } else if (!isCreatedFund() && !data->hasEtfList(orderCode, data->market)) {
        // a stock would only be refused by the broker, after the question and a log line
        sender.refuse(QStringLiteral("该证券不是可申购赎回的基金,不允许%1!").arg(op));
        focusAndSelect(ui.editStockCode);
        return;
    }
    std::int64_t quantity = 0;
    if (!sender.readQuantity(quantity))
        return;
    const bool creation = op == QStringLiteral("申购");
    // A ticked box means ordering without being asked.
    if (!ui.checkOrderConfirm->isChecked()) {
        const QString text = QStringLiteral("<p style='line-height:120%'>") + QStringLiteral("<br>")
            + tr("%1:%2").arg(creation ? QStringLiteral("申      购") : QStringLiteral("赎      回"), orderCode)
            + QStringLiteral("<br>")
            + tr("%1:%2股").arg(creation ? QStringLiteral("申购数量") : QStringLiteral("赎回数量")).arg(quantity)
            + QStringLiteral("<br>") + QStringLiteral("<br>") + tr("确定是否下单?") + QStringLiteral("</p>");
        if (!sender.confirm(text, op, creation ? 1 : 0, 1)) {
            focusAndSelect(ui.iSpinEntrustAmount);
            return;
        }
    }
    const int businessCode = creationRedemptionCode(op);
    if (businessCode == -1) {
        sender.refuse(QStringLiteral("不支持该交易类型!"));
        return;
    }
    // The empty parentheses value-initialise the record, so plain members start at zero. It is an
    // array of one because the failure path below releases it with delete[].
    auto* request = new (std::nothrow) CTZStockReqFun0200[1]();
    if (!request)
        return;
    const int tradeMarket = CTZ_TradeManager::MarketExchangeToTradeExchange(data->market);
    // Kept in a named variable because the pointer from constData must stay valid during
    // PrepareData0200.
    const QByteArray local = win32::toGbk(orderCode);
    if (data->PrepareData0200(request, local.constData(), tradeMarket, businessCode, 1, 1, quantity) == 0) {
        delete[] request;
        sender.refuse(QStringLiteral("未成功获取该证券代码对应市场的股东!"), 325);
        return;
    }
    // From here the request belongs to the sending side: it is neither used nor freed in this
    // method again.
    sender.sendRequests(request, 1);
    focusAndSelect(ui.iSpinEntrustAmount);
}

// The old records are released before their pointer is overwritten, and the count is zeroed so
// that a fetch that delivers nothing leaves the caption loop with nothing to read.
void TZDialog_NormalTrade::reloadTradeSettings()
{
    TZ_TradeSet_ReleasePtr(hotKeyRecords, true);
    hotKeyCount = 0;
    TZ_GetHotKey(0, hotKeyRecords, hotKeyCount, 0);
    void* block = nullptr;
    int count = 0;
    TZ_GetParam(TRADESET_PARAM_MAX_ENTRUST_AMOUNT, block, count, 0);
    // Taken only when exactly one value came back; otherwise the previous limit stays. The number
    // is copied out before the block is released.
    if (block && count == 1)
        maxOrderQuantity = *static_cast<const int*>(block);
    TZ_TradeSet_ReleasePtr(block, true);
}

void TZDialog_NormalTrade::updateButtonCaptions(bool hotKeysOn)
{
    // Without this reset a caption shrunk by an earlier call would start from the small font and
    // could not grow again.
    for (QPushButton* button : {ui.btnBuy, ui.btnSell, ui.btnPurchase, ui.btnRedeem})
        button->setFont(QFont());   // back to the dialog's font
    // The plain texts are set first, so a button without a hot key record, or with the keys
    // switched off, shows just its action.
    ui.btnBuy->setText(QStringLiteral("买入"));
    ui.btnSell->setText(QStringLiteral("卖出"));
    ui.btnPurchase->setText(QStringLiteral("申购"));
    ui.btnRedeem->setText(QStringLiteral("赎回"));
    if (!hotKeysOn || !hotKeyRecords)
        return;
    const auto* records = static_cast<const TZ_struHotKey*>(hotKeyRecords);
    // "买入(Ctrl+F10)" runs out of the 85-pixel button: a smaller font first, then the key's
    // name cut short
    const auto caption = [](QPushButton* button, const QString& action, const QString& name) {
        // Leaves 8 pixels for the button's edges: 77 of the 85 are usable.
        const int room = button->width() - 8;
        QString text = QStringLiteral("%1(%2)").arg(action, name);
        QFont font = button->font();
        // Goes down by half points: 9 becomes 8.5, 8, then 7.5, where it stops. A font sized in
        // pixels reports a point size of -1, skips the loop and goes straight to the shortening.
        while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > 7.5)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        const QFontMetrics metrics(font);
        // Only the bracketed key name is shortened, so the action stays readable in full.
        if (metrics.horizontalAdvance(text) > room)
            text = action + metrics.elidedText(QStringLiteral("(%1)").arg(name), Qt::ElideRight,
                                               room - metrics.horizontalAdvance(action));
        button->setFont(font);
        button->setText(text);
    };
    for (int i = 0; i < hotKeyCount; ++i) {
        // strnlen bounds the read, since a name that fills its array has no terminating zero.
        const QString name = win32::fromGbk(records[i].name, int(strnlen(records[i].name, sizeof records[i].name)));
        switch (records[i].id) {
        case equitydesk::HOTKEY_BUY: caption(ui.btnBuy, QStringLiteral("买入"), name); break;
        case equitydesk::HOTKEY_SELL: caption(ui.btnSell, QStringLiteral("卖出"), name); break;
        case equitydesk::HOTKEY_PURCHASE: caption(ui.btnPurchase, QStringLiteral("申购"), name); break;
        case equitydesk::HOTKEY_REDEEM: caption(ui.btnRedeem, QStringLiteral("赎回"), name); break;
        default: break;
        }
    }
}

// Both key values are compared because Qt reports a shifted press as a different key; the shift
// flag then picks the text. Shift with the semicolon key arrives as Key_Colon and gives ":". Keys
// outside the table give an empty name.
QString TZDialog_NormalTrade::punctuationKeyName(int key, bool shift)
{
    for (const PunctuationKey& entry : kPunctuationKeys) {
        if (key == entry.plainKey || key == entry.shiftedKey)
            return QString::fromLatin1(shift ? entry.shifted : entry.plain);
    }
    return QString();
}

// Goes through the button handlers, so a hot key order passes the same checks as a click. False
// means an id that is not one of the four.
bool TZDialog_NormalTrade::runHotKey(int id)
{
    switch (id) {
    case equitydesk::HOTKEY_BUY: onBuy(); return true;
    case equitydesk::HOTKEY_SELL: onSell(); return true;
    case equitydesk::HOTKEY_PURCHASE: sendCreationRedemption(QStringLiteral("申购")); return true;
    case equitydesk::HOTKEY_REDEEM: sendCreationRedemption(QStringLiteral("赎回")); return true;
    default: return false;
    }
}

void TZDialog_NormalTrade::keyPressEvent(QKeyEvent* event)
{
    // The pointer is only compared, not dereferenced, so it does not matter whether the remembered
    // event still exists.
    if (event == keyHandledByFilter) {
        // already acted on in the field it was pressed in
        keyHandledByFilter = nullptr;
        event->accept();
        return;
    }
    if (!ui.checkFastKey->isChecked() || !isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int id = 0;
    const QString name = punctuationKeyName(event->key(), event->modifiers().testFlag(Qt::ShiftModifier));
    // Punctuation is matched by its text first, since its key code changes with Shift. The loop is
    // skipped for all other keys, which the next loop compares by code.
    for (int i = 0; !name.isEmpty() && !id && i < 4; ++i) {
        const equitydesk::HotKey* key = equitydesk::hotKeyOf(kHotKeyIds[i]);
        if (key && key->text == name)
            id = key->id;
    }
    for (int i = 0; !id && i < 4; ++i) {
        const equitydesk::HotKey* key = equitydesk::hotKeyOf(kHotKeyIds[i]);
        // A code of 0 is passed over, so an entry without a key code cannot match here.
        if (key && key->code != 0 && key->code == event->key())
            id = key->id;
    }
    if (!id) {
        QWidget::keyPressEvent(event);
        return;
    }
    runHotKey(id);
    event->accept();
    focusAndSelect(ui.iSpinEntrustAmount);
}

bool TZDialog_NormalTrade::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Forgets the last handled press at each new one, as a later event may be created at the same
    // address.
    keyHandledByFilter = nullptr;
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
        QWidget* const ring[] = {ui.editStockCode, ui.dSpinEntrustPrice, ui.iSpinEntrustAmount, ui.btnBuy,
                                 ui.btnSell, ui.btnPurchase, ui.btnRedeem};
        const int size = int(sizeof ring / sizeof ring[0]);
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; focus && i < size; ++i) {
            // The focus may sit on a child of a ring entry, such as the line edit inside a spin
            // box, so ancestors count as well.
            if (ring[i] == focus || ring[i]->isAncestorOf(focus)) {
                // The remainder wraps the ring: from the last entry, index 6, Tab returns to the
                // stock code at 0.
                ring[(i + 1) % size]->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        // Tab is swallowed even when no ring entry has the focus, so Qt's own tab order does not
        // step in.
        return true;
    }
    const bool field = watched == ui.editStockCode || watched == ui.dSpinEntrustPrice || watched == ui.iSpinEntrustAmount;
    if (field && equitydesk::hotKeyIdOf(key->key()) != 0) {
        keyPressEvent(key);
        // The field still receives this key afterwards. If it ignores it, Qt passes the same event
        // up to this dialog, and the remembered pointer keeps keyPressEvent from sending a second
        // order.
        keyHandledByFilter = key->isAccepted() ? key : nullptr;
        key->setAccepted(true);   // the field decides again when it receives the key
    }
    return QWidget::eventFilter(watched, event);
}

bool TZDialog_NormalTrade::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG") {
        const MSG* msg = static_cast<const MSG*>(message);
        if (!msg)
            return false;
        // Reloads before redrawing, because the captions are built from the fresh records. The
        // message is not consumed and still goes to the base class.
        if (msg->message == WM_TRADESET_CHANGED) {
            reloadTradeSettings();
            updateButtonCaptions(ui.checkFastKey->isChecked());
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

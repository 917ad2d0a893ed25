#pragma once

#include "equitydesk/entry/TZ_QOrderEntryBase.h"

// The quick order tab of the stock module: one security, limit or market price types, a
// price that may follow a level of the order book, buy and sell (new-issue subscriptions
// go out as kind 60), ETF creation and redemption, and the module's hot keys.
class TZDialog_NormalTrade : public TZ_QOrderEntryBase
{
    Q_OBJECT

public:
    explicit TZDialog_NormalTrade(QWidget* parent = nullptr);
    ~TZDialog_NormalTrade() override;

    void onBuy();
    void onSell();
    // op "申购" (creation) or "赎回" (redemption).
    void sendCreationRedemption(const QString& op);
    // The business code of a creation or redemption of the selected ETF; -1 for another op.
    int creationRedemptionCode(const QString& op) const;
    // A fund that is created and redeemed under its own code (security type 0x22 or 0x27).
    bool isCreatedFund() const;
    // The key's name of the punctuation keys the trade settings name by their character
    // (";" or ":" by Shift); empty for any other key.
    static QString punctuationKeyName(int key, bool shift);

protected:
    void lookUpEtf(const QString& code) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void reloadTradeSettings();
    void updateButtonCaptions(bool hotKeysOn);
    // Runs the action of a hot key id; false for an id without one.
    bool runHotKey(int id);

    void* hotKeyRecords = nullptr;
    int hotKeyCount = 0;
    // the key event the filter already gave to keyPressEvent, which then reaches the dialog
    // again on its way up from the field
    const QEvent* keyHandledByFilter = nullptr;
};

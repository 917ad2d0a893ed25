#pragma once

#include "viewkit/record/TZTableModel.h"

// The presentations the ETF module's query tables add to the generic record table.
enum EtfColumnShowType {
    BusinessKind = 270,    // int32 business kind: its text, buys red and sells green
    EntrustStatus = 271,   // one character: the order-status text
    Exchange = 272,        // int32 exchange number: its short text
    DealStatus = 273,      // one character: the fill-status text
    LogKind = 274,         // int32: the operation-log kind text
    LogText = 275,         // 256 bytes of UTF-8, NUL-terminated unless the field is full
    Price3 = 276,          // price in ten-thousandths, three decimals
    Price4 = 277,          // the same with four decimals
    MilliTime = 278,       // int32 hhmmssmmm as h:mm:ss.mmm
    SignedColor = 279,     // the base text, red above zero and green below
};

// The record table model behind every query table of the ETF module. Texts of codes 270 to
// 275 are also their raw values, so those columns sort by the text the user reads; every
// other code is the generic model's.
class TcEtfTableModel : public TZTableModel
{
    Q_OBJECT

public:
    explicit TcEtfTableModel(QObject* parent = nullptr);

    using TZTableModel::getTcModelRawData;
    using TZTableModel::getTcModelDisplayData;
    using TZTableModel::getTcModelColorData;
    QVariant getTcModelRawData(int row, int column) const override;
    QVariant getTcModelDisplayData(int row, int column) const override;
    QVariant getTcModelColorData(int row, int column) const override;

    // The texts of the lookup codes; an empty text for a value outside the table.
    static QString businessKindText(int kind);
    static QString entrustStatusText(char status);
    static QString exchangeText(int exchange);
    static QString dealStatusText(char status);
    static QString logKindText(int kind);

private:
    QString logTextOf(int row, int column) const;
};

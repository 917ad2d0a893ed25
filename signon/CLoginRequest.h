#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include <QString>
#include <cstdint>
#include <memory>

// The login request of one click: the trade or futures login record, checked and filled
// from the entered fields, and the service login record built from the trade record. The
// records hold the password, so they are wiped as soon as they have been sent.
class CLoginRequest
{
public:
    // The first failed check, in the order the fields are checked.
    enum class Check { Ok, AccountEmpty, AccountTooLong, PasswordEmpty, PasswordTooLong };

    CLoginRequest();
    ~CLoginRequest();
    CLoginRequest(const CLoginRequest&) = delete;
    CLoginRequest& operator=(const CLoginRequest&) = delete;

    // The lengths checked are those of the UTF-8 bytes that go out: the account must fit
    // its 39-byte field and the password its 32-byte field, each with its NUL.
    static Check check(const QString& account, const QString& password);
    static QString checkText(Check check);

    // Clears the futures or the trade record and fills it.
    void fill(bool futures, char loginStep, int verifyKind, std::int64_t accountKind, const QString& account,
              const QString& password, const QString& clientDigest);

    // The account-kind flag of a trade server's account type (0 for any other type).
    static std::int64_t accountKindOf(int accountType);

    TradeLoginRecord& tradeRequest() { return *m_trade; }
    FuturesLoginRecord& futuresRequest() { return *m_futures; }
    // The record of functions 140830 and 140930, from the trade record.
    ServiceLoginRecord serviceRecord() const;

    void wipe();

private:
    std::unique_ptr<TradeLoginRecord> m_trade;
    std::unique_ptr<FuturesLoginRecord> m_futures;
};

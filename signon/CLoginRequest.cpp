/*
 * Checks the typed account and password, packs them as UTF-8 into fixed-size login records and
 * wipes the byte copies made on the way. The check has to come before the fill, because filling
 * cuts a text that is too long instead of refusing it. The service record is taken from the trade
 * record, so it needs a trade fill before it and no wipe in between.
 */
#include "signon/CLoginRequest.h"

#include "platform/tradehub/TradeHubLog.h"
#include <QByteArray>
#include <cstring>

namespace {

constexpr int accountField = 39;
constexpr int passwordField = 32;

// Copies the UTF-8 bytes of a text, cut to the field less its NUL.
void copyUtf8(char* field, int size, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Writes no NUL itself, so the field must be zero beforehand. A 39-byte field takes at most 38
    // bytes, which leaves its last zero in place.
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(std::min(bytes.size(), size - 1)));
    // The bytes may be the password, and freeing the array would not clear them.
    tradehub::wipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

int utf8Length(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const int length = bytes.size();
    tradehub::wipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return length;
}

} // namespace

CLoginRequest::CLoginRequest()
    : m_trade(std::make_unique<TradeLoginRecord>())
    , m_futures(std::make_unique<FuturesLoginRecord>())
{
    wipe();
}

CLoginRequest::~CLoginRequest()
{
    wipe();
}

void CLoginRequest::wipe()
{
    tradehub::wipe(m_trade.get(), sizeof(TradeLoginRecord));
    tradehub::wipe(m_futures.get(), sizeof(FuturesLoginRecord));
}

CLoginRequest::Check CLoginRequest::check(const QString& account, const QString& password)
{
    if (account.isEmpty())
        return Check::AccountEmpty;
    // Bytes count here, not characters: 13 Chinese characters of three bytes each make 39 and are
    // refused, 12 make 36 and pass.
    if (utf8Length(account) >= accountField)
        return Check::AccountTooLong;
    if (password.isEmpty())
        return Check::PasswordEmpty;
    if (utf8Length(password) >= passwordField)
        return Check::PasswordTooLong;
    return Check::Ok;
}

QString CLoginRequest::checkText(Check check)
{
    switch (check) {
    case Check::AccountEmpty:
        return QString::fromUtf8("账户不能为空!");
    case Check::AccountTooLong:
        return QString::fromUtf8("账户长度应小于39位!");
    case Check::PasswordEmpty:
        return QString::fromUtf8("密码不能为空!");
    case Check::PasswordTooLong:
        return QString::fromUtf8("密码长度应小于32位!");
    case Check::Ok:
        break;
    }
    return QString();
}

std::int64_t CLoginRequest::accountKindOf(int accountType)
{
    switch (accountType) {
    case 10111:
        return ACCOUNT_KIND_NORMAL;
    case 10112:
        return ACCOUNT_KIND_CREDIT;
    case 10113:
        return ACCOUNT_KIND_FUTURES;
    case 10114:
        return ACCOUNT_KIND_OPTION;
    default:
        return 0;
    }
}

void CLoginRequest::fill(bool futures, char loginStep, int verifyKind, std::int64_t accountKind,
                         const QString& account, const QString& password, const QString& clientDigest)
{
    // the futures login has a record of its own with the same fields
    auto fillRecord = [&](auto& record) {
        // Gives copyUtf8 its closing NULs and keeps the tail of a longer earlier password from
        // staying behind a shorter one.
        tradehub::wipe(&record, sizeof record);
        record.loginStep = loginStep;
        record.verifyKind = verifyKind;
        record.accountKind = accountKind;
        copyUtf8(record.account, sizeof record.account, account);
        copyUtf8(record.password, sizeof record.password, password);
        copyUtf8(record.clientInfo, sizeof record.clientInfo, clientDigest);
    };
    // The record not chosen keeps what an earlier fill put into it until wipe() is called.
    if (futures)
        fillRecord(*m_futures);
    else
        fillRecord(*m_trade);
}

// The returned record is the caller's own copy, password included, and wipe() does not reach it.
ServiceLoginRecord CLoginRequest::serviceRecord() const
{
    ServiceLoginRecord record;
    std::memset(&record, 0, sizeof record);
    // A fill leaves these bytes zero, so they carry something only if it was set through
    // tradeRequest() afterwards.
    std::memcpy(record.reserved0, m_trade->reserved5, sizeof record.reserved0);
    std::memcpy(record.account, m_trade->account, sizeof record.account);
    std::memcpy(record.account2, m_trade->account, sizeof record.account2);
    std::memcpy(record.password, m_trade->password, sizeof record.password);
    std::strcpy(record.version, "7");
    return record;
}

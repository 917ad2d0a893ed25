/*
 * Switches between Level1 and Level2 market data and writes the mode to the user configuration.
 * SwitchMarketMode finds the stock server, reads the saved member record and either sends the
 * entitlement request or opens the member login, whose signal leads through OnMemberLogin to the
 * same request. No answer is delivered: CheckLevel2Right has to be called repeatedly, and it is
 * there that Level2 takes effect. Request and reads share m_serverId and the payload in m_record,
 * so both must be set before and kept between them.
 */
#include "frame/level2/Level2Controller.h"

#include "frame/startup/AppConfig.h"
#include "frame/level2/Level2AccountDialog.h"
#include "frame/level2/Level2MarketCalls.h"
#include "frame/level2/Level2PurchaseDialog.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/WholeFile.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSysInfo>
#include <cstring>

namespace {

const char* kUserConfig = ".\\config\\UserConfig.ini";
const char* kApplicationCode = "SORVANE";

void inform(const QString& text)
{
    QMessageBox::information(nullptr, QStringLiteral("提示"), text);
}

QString fieldText(const char* field, size_t size)
{
    // A full field has no closing zero; strnlen then stops at its size.
    return win32::fromGbk(field, int(strnlen(field, size)));
}

} // namespace

Level2Controller::Level2Controller()
{
    WriteMarketMode(0);
}

Level2Controller::~Level2Controller()
{
    // Both dialogs were created without a parent, so no Qt parent deletes them.
    delete m_accountDialog;
    delete m_purchaseDialog;
    ReleaseServerList();
    m_marketMode = 0;
    WriteMarketMode(0);
}

QString Level2Controller::RecordFilePath()
{
    return GetAppFilePath("Data/RecordAccount.data");
}

void Level2Controller::WriteMarketMode(int mode)
{
    const QByteArray value = QByteArray::number(mode);
    if (!WritePrivateProfileStringA("Market", "MarketMode", value.constData(), kUserConfig))
        qWarning() << "Level2: cannot write MarketMode" << mode << "to" << kUserConfig;
}

bool Level2Controller::CreateDialogs()
{
    if (m_accountDialog && m_purchaseDialog)
        return true;
    if (!m_accountDialog) {
        m_accountDialog = new Level2AccountDialog();
        // The lambda has no context object; the connection ends when the destructor deletes the
        // dialog, before this object is gone.
        QObject::connect(m_accountDialog, &Level2AccountDialog::loginRequested,
                         [this](const QString& phone) { OnMemberLogin(phone); });
    }
    if (!m_purchaseDialog)
        m_purchaseDialog = new Level2PurchaseDialog();
    return m_accountDialog && m_purchaseDialog;
}

// Returns 0 after Level1 is set, 1 when the member login was opened and -1 otherwise. As -1 also
// comes back when the request went out and its answer is still due, it does not by itself mean
// failure; m_level2Requested tells the cases apart after a fresh start.
int Level2Controller::SwitchMarketMode(int mode)
{
    if (!CreateDialogs())
        return -1;
    // The argument counts differently from m_marketMode: 1 asks for Level1, which is stored as 0,
    // and any other value asks for Level2, stored as 1 once granted.
    if (mode == 1) {
        m_marketMode = 0;
        WriteMarketMode(0);
        m_level2Requested = false;
        inform(QStringLiteral("切换Level1成功"));
        return 0;
    }
    if (!FindStockServer()) {
        inform(QStringLiteral("获取行情服务器信息失败"));
        return -1;
    }
    ReadRecord();
    const QString phone = SavedPhone();
    if (phone.isEmpty()) {
        RunMemberLogin();
        return 1;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        nullptr, QStringLiteral("提示"),
        QStringLiteral("查询到已保存手机号：") + phone + QStringLiteral("，是否使用该手机号进行level2鉴权？"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        ClearRecord();
        RunMemberLogin();
        return 1;
    }
    if (SendLevel2Auth() != 0)
        inform(QStringLiteral("发送Level2鉴权请求失败"));
    // the library keeps sending until its API takes the request, so the answer is awaited anyway
    m_level2Requested = true;
    return -1;
}

bool Level2Controller::CheckLevel2Right()
{
    // A missing answer and a refusal both read as non-zero. One such read is tolerated: the first
    // raises m_refusals to 1 and changes nothing else, the second in a row reaches 2 and falls
    // back to Level1, and a zero in between starts the count again.
    if (ReadLevel2Auth() != 0) {
        if (++m_refusals < 2)
            return false;
        m_refusals = 0;
        m_level2Requested = false;
        m_marketMode = 0;
        WriteMarketMode(0);
        QMessageBox::information(nullptr, QStringLiteral("提示"),
                                 QStringLiteral("无Level2权限或权限被取消，切换到Level1"),
                                 QMessageBox::Yes | QMessageBox::No);
        return false;
    }
    m_refusals = 0;
    // Only the change to Level2 is written and announced, so repeated polling shows one message.
    if (m_marketMode != 1) {
        m_marketMode = 1;
        WriteMarketMode(1);
        inform(QStringLiteral("切换Level2成功"));
    }
    return true;
}

int Level2Controller::SendLevel2Auth()
{
    if (m_serverId == -1)
        return -1;
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = kEntitlementType;
    head.value13 = 1;   // no window: nothing is posted back, the answer is read by polling
    return Level2MarketCalls::current().SendReqData(m_serverId, reinterpret_cast<char*>(&head),
                                                    reinterpret_cast<char*>(&m_record.payload));
}

int Level2Controller::ReadLevel2Auth()
{
    if (m_serverId == -1)
        return -1;
    Level2MarketCalls& calls = Level2MarketCalls::current();
    char* out = nullptr;
    int count = 0;
    calls.GetMaintianData(m_serverId, kEntitlementType, out, count, reinterpret_cast<char*>(&m_record.payload), 1);
    // Stays -1 when nothing came back, which CheckLevel2Right takes as not granted. The number is
    // copied out because the buffer is released below.
    int value = -1;
    if (out && count > 0)
        std::memcpy(&value, out, sizeof(value));
    void* buffer = out;
    calls.ReleaseData(buffer, true);
    return value;
}

void Level2Controller::ReleaseServerList()
{
    void* buffer = m_servers;
    if (buffer)
        Level2MarketCalls::current().ReleaseData(buffer, true);
    m_servers = nullptr;
    m_serverCount = 0;
}

bool Level2Controller::FindStockServer()
{
    // The old list is released first, since m_servers is filled anew. With m_serverId back at -1,
    // a failed search makes both entitlement calls return -1 at once.
    ReleaseServerList();
    m_serverId = -1;
    const int result = Level2MarketCalls::current().GetServerAccoutInfo(m_servers, m_serverCount, 0);
    if (result == -1 || !m_servers)
        return false;
    for (int i = 0; i < m_serverCount; ++i) {
        if (m_servers[i].marketType == kStockMarketType) {
            m_serverId = m_servers[i].serverId;
            return true;
        }
    }
    return false;
}

bool Level2Controller::ReadRecord()
{
    // Zeroed before the file is opened, so a missing file, or one that is not exactly 393 bytes
    // long, leaves an empty phone and thus no saved account.
    std::memset(&m_record, 0, sizeof(m_record));
    QFile file(RecordFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != int(sizeof(m_record))) {
        qWarning() << "Level2: ignoring" << file.fileName() << "of" << bytes.size() << "bytes";
        return false;
    }
    std::memcpy(&m_record, bytes.constData(), sizeof(m_record));
    return true;
}

void Level2Controller::ClearRecord()
{
    std::memset(&m_record, 0, sizeof(m_record));
    QFile::remove(RecordFilePath());
}

void Level2Controller::SaveRecord()
{
    QDir().mkpath(QFileInfo(RecordFilePath()).absolutePath());
    const QString path = RecordFilePath();
    QString error;
    if (!win32::replaceWhole(path, QByteArray(reinterpret_cast<const char*>(&m_record), sizeof(m_record)), &error))
        qWarning() << "Level2: cannot save" << path << error;
}

QString Level2Controller::SavedPhone() const
{
    return fieldText(m_record.payload.phone, sizeof(m_record.payload.phone));
}

void Level2Controller::RunMemberLogin()
{
    // Needs CreateDialogs first. show() does not block, so the number arrives later through
    // OnMemberLogin.
    m_accountDialog->reset();
    m_accountDialog->show();
    m_accountDialog->raise();
}

void Level2Controller::OnMemberLogin(const QString& phone)
{
    // Read before the record is zeroed. When it is empty, as after ClearRecord, the new number
    // also fills oldPhone.
    const QString previous = SavedPhone();
    std::memset(&m_record, 0, sizeof(m_record));
    Level2AuthPayload& payload = m_record.payload;
    win32::copyGbk(payload.kind, int(sizeof(payload.kind)), QStringLiteral("1"));
    win32::copyGbk(payload.phone, int(sizeof(payload.phone)), phone);
    win32::copyGbk(payload.oldPhone, int(sizeof(payload.oldPhone)), previous.isEmpty() ? phone : previous);
    win32::copyGbk(payload.account, int(sizeof(payload.account)), phone);
    win32::copyGbk(payload.deviceId, int(sizeof(payload.deviceId)),
                   QString::fromLatin1(QSysInfo::machineUniqueId().left(31)));
    win32::copyGbk(payload.appCode, int(sizeof(payload.appCode)), kApplicationCode);
    win32::copyGbk(payload.appCode2, int(sizeof(payload.appCode2)), kApplicationCode);
    payload.byte368 = 1;
    payload.byte369 = 7;
    // Saved before the answer is known, so a number that is refused later can still be offered at
    // the next switch.
    SaveRecord();
    if (SendLevel2Auth() != 0)
        inform(QStringLiteral("发送Level2鉴权请求失败"));
    m_level2Requested = true;
}

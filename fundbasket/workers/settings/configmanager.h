#pragma once

#include "fundbasket/workers/settings/settingsrecords.h"
#include "include/MarketRecords.h"
#include "platform/win32/StoredFile.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

struct CTZTradeAccount;

// The settings store of the ETF module: one object for the whole process, shared by every
// window and by the GUI and worker threads. It keeps the function switches, unit choices,
// side prices, the query tabs' remembered choices and the common ETF lists in
// "<program folder>/Data/QtEtfConfig.data", the fee rates of the trade settings, the lists of
// all ETFs and today's entrust numbers of this client ("Data/<account>/etfentrustno.data").
class ConfigManager : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned SwitchCount = 19;
    static constexpr unsigned FeeRateCount = 24;
    static constexpr int MaxBasketUnits = 6;
    static constexpr int MaxEtfUnits = 12;

    // The store of the running program, created on the first call from any thread.
    static ConfigManager* instance();

    // A store whose files live under programFolder (the running program's folder for the
    // process-wide one); it reads the fee rates and the settings file at once.
    explicit ConfigManager(const QString& programFolder, QObject* parent = nullptr);
    ~ConfigManager() override;

    QString configFilePath() const;
    // Writes the whole settings file; false, with the old file kept and the user told (once
    // until a save succeeds), when it could not be written completely.
    bool saveConfig();
    bool loadConfig();
    void loadDefaults();

    bool functionSwitch(unsigned index) const;
    void setFunctionSwitch(unsigned index, bool on);
    void notifyBatchSet();
    double percentSetting1() const;
    double percentSetting2() const;
    void setPercentSetting1(double fraction);
    void setPercentSetting2(double fraction);

    std::vector<std::int32_t> basketUnits() const;
    std::vector<std::int32_t> etfUnits() const;
    void setBasketUnits(const std::vector<std::int32_t>& units);
    void setEtfUnits(const std::vector<std::int32_t>& units);
    // Key 0 the buy side, 1 the sell side.
    std::map<std::int32_t, SidePriceSetting> sidePriceSettings() const;
    void setSidePriceSettings(const std::map<std::int32_t, SidePriceSetting>& prices);

    ChaseSettings chaseSettings() const;
    void setChaseSettings(const ChaseSettings& settings);
    ClosePositionSettings closePositionSettings() const;
    void setClosePositionSettings(const ClosePositionSettings& settings);

    std::vector<STTZ_SecurityCode> common1Codes() const { return commonCodes(0); }
    std::vector<STTZ_SecurityCode> common2Codes() const { return commonCodes(1); }
    std::vector<STTZ_SecurityCode> common3Codes() const { return commonCodes(2); }
    void addCommon1Code(const STTZ_SecurityCode& code) { addCommonCode(0, code); }
    void addCommon2Code(const STTZ_SecurityCode& code) { addCommonCode(1, code); }
    void addCommon3Code(const STTZ_SecurityCode& code) { addCommonCode(2, code); }
    void removeCommon1Code(const STTZ_SecurityCode& code) { removeCommonCode(0, code); }
    void removeCommon2Code(const STTZ_SecurityCode& code) { removeCommonCode(1, code); }
    void removeCommon3Code(const STTZ_SecurityCode& code) { removeCommonCode(2, code); }
    void setCommon1Codes(const std::vector<STTZ_SecurityCode>& codes) { setCommonCodes(0, codes); }
    void setCommon2Codes(const std::vector<STTZ_SecurityCode>& codes) { setCommonCodes(1, codes); }
    void setCommon3Codes(const std::vector<STTZ_SecurityCode>& codes) { setCommonCodes(2, codes); }

    std::vector<STTZ_SecurityCode> szEtfCodes() const;
    std::vector<STTZ_SecurityCode> shEtfCodes() const;
    void setSzEtfCodes(const std::vector<STTZ_SecurityCode>& codes);
    void setShEtfCodes(const std::vector<STTZ_SecurityCode>& codes);

    // Shenzhen at 0-11, Shanghai at 12-23; 0.0 above 23.
    double feeRate(unsigned index) const;
    void reloadFeeRates();

    QStringList entrustNumbers() const;
    // Appends the number and writes the day file of the account last loaded, so that
    // "仅显示本客户端委托" still knows this client's orders after a restart.
    void addEntrustNumber(const QString& entrustNo);
    void loadEntrustNumbers(const CTZTradeAccount& account);
    bool saveEntrustNumbers(const CTZTradeAccount& account);
    // The day file of an account; empty for an account text that is not letters and digits.
    QString entrustFilePath(const CTZTradeAccount& account) const;

signals:
    void commonCodeChanged(bool isAdd, QByteArray code, int commonType = 0);
    void commonCodeReseted();
    void basketUnitReseted();
    void batchSet1Triggered();
    void etfUnitReseted();
    void currentFeeChanged();

private:
    std::vector<STTZ_SecurityCode> commonCodes(int commonType) const;
    void addCommonCode(int commonType, const STTZ_SecurityCode& code);
    void removeCommonCode(int commonType, const STTZ_SecurityCode& code);
    void setCommonCodes(int commonType, const std::vector<STTZ_SecurityCode>& codes);
    // Copies the 24 kept rates of a parameter-15 block; false (rates kept) for none.
    bool readFeeBlock();
    QByteArray configFileBytes() const;
    // False when the bytes were not a whole settings file of this version's layout.
    bool readConfigFileBytes(const QByteArray& bytes);
    // Tells the user what was not read and where the file was kept aside.
    void tellKeptAside(const QString& what);
    static void tellUser(const QString& text);
    QString entrustFilePathOf(const QString& accountText) const;
    bool writeEntrustFile(const QString& accountText);

    const QString m_strProgramFolder;
    // the settings file: one that cannot be read whole is kept aside before it is saved over
    win32::StoredFile m_configFile;

    mutable std::recursive_mutex m_mtxFee;
    mutable std::recursive_mutex m_mtxSwitch;   // also the user lists, units, side prices and tab records
    mutable std::recursive_mutex m_mtxEtfList;
    mutable std::recursive_mutex m_mtxEntrustNo;

    std::array<double, FeeRateCount> m_dFeeRates{};
    std::array<bool, SwitchCount> m_bSwitches{};
    std::array<std::vector<STTZ_SecurityCode>, 3> m_vCommonCodes;
    std::vector<std::int32_t> m_vBasketUnits;
    std::vector<std::int32_t> m_vEtfUnits;
    std::map<std::int32_t, SidePriceSetting> m_mapSidePrices;
    std::atomic<double> m_dPercentSetting1{0.0};
    std::atomic<double> m_dPercentSetting2{1.0};
    std::vector<STTZ_SecurityCode> m_vSzEtfCodes;
    std::vector<STTZ_SecurityCode> m_vShEtfCodes;
    QStringList m_vEntrustNo;
    QString m_strEntrustAccount;               // the account whose day file was last loaded
    std::int32_t m_nEntrustFileCount = -1;     // entries the day file holds of the list; -1: unknown
    std::int32_t m_nEntrustFileDate = 0;       // the date it was written with
    bool m_bSaveFailureTold = false;           // the user heard of the failed saves since the last good one
    ChaseSettings m_chaseSettings{};
    ClosePositionSettings m_closePositionSettings{};
};

// Whether the running program's folder holds the settings file.
bool configFileExists();

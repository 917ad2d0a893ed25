#pragma once

#include "BasketTradeWorld.h"
#include "spreadbook/tabs/TZ_BasketAdjust.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QTabWidget>

namespace combtest {

// The module with its batch-adjust tab in front; the basket helpers of the basket trade world
// drive it, since it chooses and prices baskets as the basket trade window does.
class BasketAdjustWorld : public BasketTradeWorld
{
protected:
    void openAdjust()
    {
        openModule();
        window->lowerArea()->tradeArea()->tabWidget()->setCurrentIndex(1);
        adjust = static_cast<comb::TZ_BasketAdjust*>(window->lowerArea()->tradeArea()->tab(1));
        trade = adjust;
        testkit::processEvents();
    }

    QComboBox* positionBox() { return child<QComboBox>("cmbSelectPos"); }
    QStringList positionTexts()
    {
        QStringList texts;
        for (int i = 0; i < positionBox()->count(); ++i)
            texts << positionBox()->itemText(i);
        return texts;
    }
    comb::TZ_QryPosInfo* summaryTab()
    {
        return static_cast<comb::TZ_QryPosInfo*>(window->lowerArea()->queryArea()->tab(1));
    }
    int frontQueryTab() { return window->lowerArea()->queryArea()->tabWidget()->currentIndex(); }

    // Presses the trade button ("买入", "卖出" or "委托") and answers every box; returns their texts.
    QStringList pressAdjust(bool confirm = true)
    {
        LibraryBoxAnswerer answerer(confirm);
        child<QPushButton>("btnTrade")->click();
        return answerer.texts;
    }

    // Chooses a position as a double click in the position list does.
    void choosePosition(const std::string& id)
    {
        ArbPositionRecord record;
        std::memset(&record, 0, sizeof record);
        std::strncpy(record.id, id.c_str(), sizeof record.id - 1);
        adjust->ActivatePosition(record);
        testkit::processEvents();
    }

    // Replaces the basket manager's baskets with the given file text.
    void writeBaskets(const QString& text)
    {
        QFile file(baskets.file(CBasketKeeper::FILE_NAME));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(win32::toGbk(text));
        file.close();
        ASSERT_EQ(TZMGR_Init(), 0);
    }

    std::vector<ComInfoRecord> combinations(const std::string& id)
    {
        return records<ComInfoRecord>([&](char** out, int* count) {
            return TZ_COMPOS_GetAllComInfoByType_1(comb::ARB_POS_TYPE, id, 1, out, count);
        });
    }
    std::vector<ComTradeInfoRecord> components(const std::string& id)
    {
        return records<ComTradeInfoRecord>([&](char** out, int* count) {
            return TZ_COMPOS_GetAllComTradeInfo_1(comb::ARB_POS_TYPE, id, out, count);
        });
    }
    static QStringList componentCodes(const std::vector<ComTradeInfoRecord>& made)
    {
        QStringList codes;
        for (const auto& component : made)
            codes << QString::fromLatin1(component.code);
        return codes;
    }

    // A position with one combination; with an account it can take orders.
    std::string positionWithCombination(const QString& name, bool withAccount, std::string& comId)
    {
        const std::string id = createPosition(name);
        EXPECT_TRUE(TZ_COMPOS_CreateCom(comb::ARB_POS_TYPE, id, 1, comId, std::string()));
        if (withAccount) {
            EXPECT_TRUE(TZ_COMPOS_SetComAccount(comb::ARB_POS_TYPE, id, comId, adjust->currentAccountEntry()));
        }
        return id;
    }
    static ComEntrustItem orderOf(const char* code, int direction, std::int64_t quantity)
    {
        ComEntrustItem item;
        std::memset(&item, 0, sizeof item);
        std::strcpy(item.code, code);
        item.market = 1;
        item.direction = direction;
        item.quantity = quantity;
        item.priceType = 23;
        return item;
    }

    comb::TZ_BasketAdjust* adjust = nullptr;

private:
    template <typename Record>
    std::vector<Record> records(const std::function<bool(char**, int*)>& fetch)
    {
        char* block = nullptr;
        int count = 0;
        std::vector<Record> out;
        if (fetch(&block, &count) && block && count > 0) {
            out.resize(std::size_t(count));
            std::memcpy(out.data(), block, std::size_t(count) * sizeof(Record));
        }
        TZ_COMPOS_ReleasePtr(&block, 1);
        return out;
    }
};

} // namespace combtest

/*
 * Gives tests the numbers of the settings switches they change, a count of the log lines holding
 * given texts, and a press of a dialog's button by its caption.
 */
#pragma once

#include "include/EtfTradeRecords.h"
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace creationtest {

// Function switches of the settings store the creation tests set (and put back).
constexpr unsigned SwitchBasketConfirm = 0;
constexpr unsigned SwitchCreationConfirm = 2;
constexpr unsigned SwitchBatchUnitsToOne = 4;
constexpr unsigned SwitchCreationHoldingsCheck = 9;
constexpr unsigned SwitchAutoPurchaseRatio = 12;
constexpr unsigned SwitchSzCrossMarket = 14;
constexpr unsigned SwitchTaskMode = 15;
// A switch added above must be added here too, or code that walks this list to save and restore
// passes it over.
constexpr unsigned SavedSwitches[] = {SwitchBasketConfirm, SwitchCreationConfirm, SwitchBatchUnitsToOne,
                                      SwitchCreationHoldingsCheck, SwitchAutoPurchaseRatio, SwitchSzCrossMarket,
                                      SwitchTaskMode};

// The operation-log lines holding part (and also).
inline int linesWith(const std::vector<TradeLogRecord>& lines, const char* part, const char* also = "")
{
    int count = 0;
    for (const TradeLogRecord& line : lines) {
        const std::string text = line.text;
        // The default empty also is found at position 0 of every text, so it filters nothing.
        count += text.find(part) != std::string::npos && text.find(also) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Presses the first button with exactly this caption and returns at once, since the click may
// close the dialog.
inline void pressCaption(QWidget* dialog, const char* caption)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(caption)) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption;
}

} // namespace creationtest

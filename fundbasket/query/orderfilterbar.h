#pragma once

#include <QString>
#include <cstddef>
#include <functional>

class ClockTimer;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QWidget;

// The filter row under the orders and fills tables: a code fragment of up to six digits,
// applied after a 300 ms pause in typing or when the editing finishes, and the trade kind
// "全部", "买入", "卖出" or "其他". The widgets belong to the tab. GUI thread.
class OrderFilterBar
{
public:
    static constexpr int TypingPauseMs = 300;

    // Adds the row to the layout of the tab; changed runs whenever the filters change.
    OrderFilterBar(QWidget* tab, QBoxLayout* layout, std::function<void()> changed);

    // Digits only in the code field, and changed after each pause in typing or at the end of
    // the editing.
    static void attachCodeField(QWidget* tab, QLineEdit* edit, const std::function<void()>& changed);
    // Whether a record of the code (a GBK field of width bytes) and business kind is kept.
    bool keeps(const char* code, std::size_t width, int tradeType) const;
    // The kind choice (0 to 3; any other index keeps every kind).
    static bool keepsKind(int kindIndex, int tradeType);

    QLineEdit* codeEdit() const { return m_pCodeEdit; }
    QComboBox* kindBox() const { return m_pKindBox; }

private:
    QLineEdit* m_pCodeEdit = nullptr;
    QComboBox* m_pKindBox = nullptr;
};

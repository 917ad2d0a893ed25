#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// The "功能" page of the settings dialog: the function switches, the two percentages, the basket
// and ETF unit choices and the side prices of the settings store. Built from the store; written
// back by save. Without a settings file the page stores its first-run values at once.
class TabFunctionSetting : public QWidget
{
    Q_OBJECT

public:
    explicit TabFunctionSetting(QWidget* parent = nullptr);
    ~TabFunctionSetting() override;

    void save();
    // Puts the reset values into the controls; switches 14 to 17 and the side prices stay.
    void resetDefaults();

    // Float box row -> ticks (-200 outside the list) and back (not offered: row 0).
    static int indexToFluctuation(int index);
    static int fluctuationToIndex(int ticks);

    // The switch's check box; null for 10, 11, 17, 18 and anything else the page does not show.
    QCheckBox* switchBox(int index) const;

private:
    struct Form;

    void setupForm();
    void initControls();
    void loadFromStore();
    void applyFirstRunValues();
    void updatePriceControls();
    void setBasketUnits(const std::array<int, 6>& units);
    void setEtfUnits(const std::array<int, 12>& units);

    Form* ui;
};

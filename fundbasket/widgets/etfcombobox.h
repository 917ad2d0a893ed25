#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class ClockTimer;
class EtfComboModel;
class EtfComboView;
class QHBoxLayout;
class QLineEdit;

// The ETF code box of the basket pane: the user types a six-digit code or steps through the
// ETFs of the current exchange with Up and Down; the chosen ETF is announced with its code.
class EtfComboBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int border READ border WRITE setBorder)

public:
    explicit EtfComboBox(QWidget* parent = nullptr);
    ~EtfComboBox() override;

    // Shows the ETF of code (local 8-bit, NUL padding allowed) and makes it current; a code of
    // neither list is shown as it is and changes nothing else.
    void setCurrentCode(const QByteArray& code);
    QString text() const;
    EtfComboModel* comboModel() const;

    int border() const;
    void setBorder(int border);

    // The picker's parts, for the module's style sheet and its tests.
    QLineEdit* lineEdit() const;
    EtfComboView* comboView() const;
    // Whether the box "无此品种，请重新输入!" of any picker is open.
    static bool isUnknownCodeBoxOpen();

signals:
    void currentIndexChanged(int index);
    void currentTextChanged(QString text);
    void currentCodeChanged(QByteArray code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initControls();
    // Resolves the typed text to an ETF once the user pauses or leaves the box.
    void resolveText();
    void onCurrentRowChanged(int row);
    void onModelReseted();

    QHBoxLayout* m_layout;
    QLineEdit* m_edit;
    ClockTimer* m_timer;
    EtfComboView* m_view;

    static bool s_unknownCodeBoxOpen;   // one such box for all pickers
};

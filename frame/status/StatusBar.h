#pragma once

#include "frame/status/StatusLabel.h"
#include <QWidget>

class QLabel;
class ScrollLabel;

// The frame's one-line status bar: product name, the three main indexes, the welcome text,
// the version and the lights of the trade and market-data links.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setHuIndex(const QString& name, const QString& value, const QString& style);
    void setShenIndex(const QString& name, const QString& value, const QString& style);
    void setBoardIndex(const QString& name, const QString& value, const QString& style);
    void setVersionText(const QString& text);
    // What happened to a link, in the place of the welcome text.
    void setLinkText(const QString& text);
    QString linkText() const;

    void setMarketStatus(LabelStatus status);
    void setMarketTips(const QStringList& lines);
    LabelStatus marketStatus() const;
    void setTradeStatus(LabelStatus status);
    void setTradeTips(const QStringList& lines);
    LabelStatus tradeStatus() const;

    QString versionText() const;
    StatusLabel* tradeLight() const { return m_trade; }
    StatusLabel* marketLight() const { return m_market; }
    ScrollLabel* scroller() const { return m_scroller; }
    QLabel* label(const char* objectName) const;

private:
    QLabel* addLabel(const char* name, const QString& text = QString());

    QLabel* m_huTitle = nullptr;
    QLabel* m_huMsg = nullptr;
    QLabel* m_shenTitle = nullptr;
    QLabel* m_shenMsg = nullptr;
    QLabel* m_boardTitle = nullptr;
    QLabel* m_boardMsg = nullptr;
    QLabel* m_version = nullptr;
    ScrollLabel* m_scroller = nullptr;
    StatusLabel* m_trade = nullptr;
    StatusLabel* m_market = nullptr;
};

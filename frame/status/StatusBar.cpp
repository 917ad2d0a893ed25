/*
 * Builds the frame's bottom bar: company name, three index title and value pairs, a running text,
 * the version and two status lamps. The constructor creates the widgets from left to right and
 * applies one style sheet that finds them by object name, so names and sheet must change together.
 * Afterwards the setters only pass values on to the stored child widgets, and the index setters
 * share showIndex.
 */
#include "frame/status/StatusBar.h"

#include "frame/status/ScrollLabel.h"
#include "frame/window/ToolTip.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Widths and colours hang on the object names set in the constructor; a renamed widget silently
// loses its rule. The lamp colours depend on the status property, where 0 and 3 share the same
// red.
const char* kStatusBarStyle =
    ".StatusBar{background-color: rgb(34,112,173); border: 1px solid transparent;"
    " border-top: 1px solid rgb(96,154,198);}"
    "QLabel{font: 14px \"微软雅黑\"; color: rgb(156,208,255);}"
    "#company, #huTitle, #shenTitle, #boardTitle{min-width: 100px; max-width: 100px;}"
    "#huMsg, #shenMsg, #boardMsg{min-width: 175px; max-width: 210px;}"
    "#spacer{min-width: 15px; max-width: 15px;}"
    "#scroller{background-color: rgb(14, 93, 152);}"
    "#ledArea{min-width: 66px; max-width: 66px;}"
    "#version{min-width: 70px; max-width: 70px;}"
    "#trade{min-width: 8px; max-width: 8px; min-height: 8px; max-height: 8px; border: 0; border-radius: 4px;}"
    "#market{min-width: 8px; max-width: 8px; min-height: 8px; max-height: 8px; border: 0;}"
    ".StatusLabel[status=\"1\"]{background-color: rgb(0,232,71);}"
    ".StatusLabel[status=\"2\"]{background-color: rgb(255,174,0);}"
    ".StatusLabel[status=\"0\"], .StatusLabel[status=\"3\"]{background-color: rgb(254,25,0);}";

// The style argument is the value label's own sheet, which adds to the bar's sheet and can
// override its colour.
void showIndex(QLabel* title, QLabel* valueLabel, const QString& name, const QString& value, const QString& style)
{
    title->setText(name);
    valueLabel->setText(value);
    // the ticker sends every index every 3 s; a style sheet set again restyles the label and
    // lays out the whole frame window, so only a change of colour is set
    if (valueLabel->styleSheet() != style)
        valueLabel->setStyleSheet(style);
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent)
{
    setWindowTitle("StatusBar");
    resize(1086, 42);
    // Children do not inherit mouse tracking, so the labels and the scroller switch it on for
    // themselves.
    setMouseTracking(true);
    // A QWidget subclass does not paint a style sheet's background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout_2");
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);

    QLabel* company = addLabel("company", QStringLiteral("Sorvane"));
    company->setFixedWidth(100);
    m_huTitle = addLabel("huTitle");
    m_huMsg = addLabel("huMsg");
    m_shenTitle = addLabel("shenTitle");
    m_shenMsg = addLabel("shenMsg");
    m_boardTitle = addLabel("boardTitle");
    m_boardMsg = addLabel("boardMsg");
    // Right-aligned, so that each title stands next to the value that follows it.
    for (QLabel* title : {m_huTitle, m_shenTitle, m_boardTitle})
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel("spacer");
    m_scroller = new ScrollLabel(this);
    m_scroller->setObjectName("scroller");
    m_scroller->setText(QStringLiteral("欢迎使用Velmora证券交易Quillon!"));
    m_scroller->setMouseTracking(true);
    // Ignored lets the scroller take the width the others leave; otherwise the length of its text
    // would count in the layout and could widen the bar.
    m_scroller->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_scroller);
    m_version = addLabel("version");
    m_version->setAlignment(Qt::AlignCenter);

    // The widths add up to the 66 pixels the sheet fixes for this area: margin 10, lamp 8, spacing
    // 10, lamp 8, margin 30.
    auto* ledArea = new QWidget(this);
    ledArea->setObjectName("ledArea");
    auto* ledLayout = new QHBoxLayout(ledArea);
    ledLayout->setObjectName("horizontalLayout");
    ledLayout->setSpacing(10);
    ledLayout->setContentsMargins(10, 0, 30, 0);
    // An 8 pixel lamp with a border radius of 4 is a circle; the market lamp has no radius and
    // stays square, which tells the two apart.
    m_trade = new StatusLabel(ledArea);
    m_trade->setObjectName("trade");
    m_market = new StatusLabel(ledArea);
    m_market->setObjectName("market");
    ledLayout->addWidget(m_trade);
    ledLayout->addWidget(m_market);
    layout->addWidget(ledArea);

    // Set after the widgets have their names, so that the name rules match when the sheet is
    // applied.
    setStyleSheet(kStatusBarStyle);
    m_trade->setTipWindow(new ToolTip("tradeTip", QString()));
    m_market->setTipWindow(new ToolTip("marketTip", QString()));
}

// Appends to the bar's layout, so the order of calls is the order on screen, and the layout must
// be installed before the first call.
QLabel* StatusBar::addLabel(const char* name, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setMouseTracking(true);
    layout()->addWidget(label);
    return label;
}

void StatusBar::setHuIndex(const QString& name, const QString& value, const QString& style)
{
    showIndex(m_huTitle, m_huMsg, name, value, style);
}

void StatusBar::setShenIndex(const QString& name, const QString& value, const QString& style)
{
    showIndex(m_shenTitle, m_shenMsg, name, value, style);
}

void StatusBar::setBoardIndex(const QString& name, const QString& value, const QString& style)
{
    showIndex(m_boardTitle, m_boardMsg, name, value, style);
}

void StatusBar::setVersionText(const QString& text)
{
    // The label is fixed at 70 pixels by the sheet, so a longer text does not take room from the
    // scroller.
    m_version->setText(text);
}

QString StatusBar::versionText() const
{
    return m_version->text();
}

void StatusBar::setMarketStatus(LabelStatus status)
{
    // The lamp's colour comes from the sheet's status rules.
    m_market->setStatus(status);
}

void StatusBar::setMarketTips(const QStringList& lines)
{
    m_market->setTipLines(lines);
}

LabelStatus StatusBar::marketStatus() const
{
    return m_market->status();
}

void StatusBar::setTradeStatus(LabelStatus status)
{
    m_trade->setStatus(status);
}

void StatusBar::setTradeTips(const QStringList& lines)
{
    m_trade->setTipLines(lines);
}

LabelStatus StatusBar::tradeStatus() const
{
    return m_trade->status();
}

// Searches nested widgets too and gives null for an unknown name. The scroller is found as well,
// being a QLabel.
QLabel* StatusBar::label(const char* objectName) const
{
    return findChild<QLabel*>(objectName);
}

void StatusBar::setLinkText(const QString& text)
{
    // Replaces the welcome text. A text of another width restarts at the right edge at the next
    // paint; one of equal width carries on from the current offset.
    m_scroller->setText(text);
}

QString StatusBar::linkText() const
{
    return m_scroller->text();
}

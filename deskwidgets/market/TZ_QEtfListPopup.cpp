/*
 * Shows an ETF creation and redemption list as fixed-width text in a dialog. The constructor
 * builds the view, copies the caller's head and component records into the dialog's own memory,
 * then tries to compose the text. Composition waits until market account information is available,
 * so a one-second timer repeats the attempt until it succeeds. The records are read by byte offset
 * and their GBK text is converted, so offsets here must follow the record layouts exactly. Once
 * built, the text is not refreshed.
 */
#include "deskwidgets/market/TZ_QEtfListPopup.h"

#include "platform/win32/CodePage.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

// Stride of the component array: record i starts at i * kComponentSize in the byte buffer.
constexpr std::size_t kComponentSize = sizeof(CTZMD_struETFRedemptionCodeList);

// Reads a field by copying its bytes, because fields may be unaligned: the doubles of a component
// start at odd offsets such as 61 and 69, where dereferencing a cast pointer would be undefined
// behaviour.
template <typename T>
T at(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Decodes a fixed-width GBK field. The length stops at the first NUL or at width, so a field
// filled to its last byte needs no terminator.
QString textAt(const void* record, std::size_t offset, std::size_t width)
{
    const char* p = static_cast<const char*>(record) + offset;
    return QString::fromStdString(win32::gbkToUtf8(std::string(p, strnlen(p, width))));
}

QString number(double value, int decimals)
{
    return QString::number(value == 0.0 ? 0.0 : value, 'f', decimals);   // no "-0.00"
}

// Splits the number by division: 20240315 gives 2024, then 202403 % 100 = 3, then 15, shown as
// "2024-3-15" without zero padding. Zero or negative values show a fixed placeholder date.
QString date(int yyyymmdd)
{
    if (yyyymmdd <= 0)
        return QStringLiteral("2000-1-1");
    return QStringLiteral("%1-%2-%3").arg(yyyymmdd / 10000).arg(yyyymmdd / 100 % 100).arg(yyyymmdd % 100);
}

// "label:    value \n" with the label right-aligned in width characters.
QString labelLine(const QString& label, int width, const QString& value)
{
    return label.rightJustified(width) + QStringLiteral(":    ") + value + QStringLiteral(" \n");
}

// Columns a text takes in the list's fixed-width font: Chinese and full-width characters two,
// others one.
int displayWidth(const QString& text)
{
    // For example, "ETF基金" takes 3 + 2 * 2 = 7 columns. A character outside the basic plane
    // arrives as two surrogates, each counted as one, so it also takes two.
    int width = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
                          || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

// The text padded with blanks to the given columns, so that the next column starts at the same
// place on every line whatever mix of Chinese and Latin the cell holds.
QString padded(const QString& text, int columns)
{
    // Text that already fills the columns is returned uncut, so a longer cell pushes the rest of
    // its line to the right.
    const int missing = columns - displayWidth(text);
    return missing > 0 ? text + QString(missing, QLatin1Char(' ')) : text;
}

// The widest headings have eight Chinese characters, 16 columns, so 17 still leaves a blank after
// them. A heading that is wider would break the alignment.
constexpr int ListColumnWidth = 17;

const QString& separator()
{
    static const QString line = QString(140, QLatin1Char('-')) + QLatin1Char('\n');
    return line;
}

} // namespace

// The order matters: initOperate may compose the text at once, which needs both the view from
// initUi and the records from setEtfInformation.
TZ_QEtfListPopup::TZ_QEtfListPopup(CTZMD_struETFRedemptionHead head, const CTZMD_struETFRedemptionCodeList* list,
                                   int listCount, QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("ETF申购赎回清单"));
    setFixedSize(1020, 635);
    initUi();
    setEtfInformation(head, list, listCount);
    initOperate();
}

// Only the component buffer is freed by hand; the view, menu and timer have the dialog as parent
// and go with it.
TZ_QEtfListPopup::~TZ_QEtfListPopup()
{
    delete[] components;
}

// Stays empty until the list has been composed.
QString TZ_QEtfListPopup::listText() const
{
    return listView->toPlainText();
}

void TZ_QEtfListPopup::initUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listView = new QTextBrowser(this);
    listView->setContextMenuPolicy(Qt::NoContextMenu);
    // Routes the view's context-menu events to eventFilter, which opens copyMenu.
    listView->installEventFilter(this);
    listView->setStyleSheet(QStringLiteral("\nbackground:white;\ncolor:black;\nborder:1px solid black;\npadding:3px;\n"));
    // the columns line up only in a font whose Chinese characters are two Latin ones wide
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei Mono"),
                      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(14);
    listView->setFont(font);
    layout->addWidget(listView);
    copyMenu = new QMenu(this);
    QAction* copy = copyMenu->addAction(QStringLiteral("复制"));
    connect(copy, &QAction::triggered, this,
            [this]() { QApplication::clipboard()->setText(listView->textCursor().selectedText()); });
}

// Takes a deep copy, so the caller may release its records afterwards. A null list zeroes the head
// and copies nothing.
void TZ_QEtfListPopup::setEtfInformation(const CTZMD_struETFRedemptionHead& head,
                                         const CTZMD_struETFRedemptionCodeList* list, int listCount)
{
    if (!list) {
        std::memset(&listHead, 0, sizeof listHead);
        return;
    }
    delete[] components;
    components = nullptr;
    componentCount = 0;
    std::memcpy(&listHead, &head, sizeof listHead);
    // the head's count is the list's own figure; the lines are the records that came with it
    const int count = std::min(at<std::int32_t>(&listHead, 144), listCount);
    // If the head says 50 but 30 records came, 30 are copied, so the read never passes listCount.
    // A zero or negative count allocates nothing.
    if (count > 0) {
        components = new char[static_cast<std::size_t>(count) * kComponentSize];
        std::memcpy(components, list, static_cast<std::size_t>(count) * kComponentSize);
        componentCount = count;
    }
}

// Returns false while the account information is not there yet, leaving the view untouched. The
// code table is requested before makeEtfList because the fund's name is looked up in it.
bool TZ_QEtfListPopup::tryBuild()
{
    if (GetMarketAccountInfo() == 0)
        return false;
    GetMarketCodeTable();
    makeEtfList();
    return true;
}

void TZ_QEtfListPopup::initOperate()
{
    if (tryBuild())
        return;
    waitTimer = new QTimer(this);
    connect(waitTimer, &QTimer::timeout, this, [this]() {
        if (!tryBuild())
            return;
        waitTimer->stop();
        // deleteLater is needed because this runs inside the timer's own timeout signal; deleting
        // it directly would destroy the sender while it is still emitting.
        waitTimer->deleteLater();
        waitTimer = nullptr;
    });
    waitTimer->start(1000);
}

// Several flags share one wording, and an unknown flag gives an empty cell.
QString TZ_QEtfListPopup::cashFlagText(char flag)
{
    switch (flag) {
    case '0': return QStringLiteral("禁止");
    case '1': return QStringLiteral("允许");
    case '2': case '4': case '6': return QStringLiteral("必须");
    case '3': case '5': return QStringLiteral("退补");
    case '7': return QStringLiteral("港市退补");
    case '8': return QStringLiteral("港市必须");
    default: return QString();
    }
}

void TZ_QEtfListPopup::makeEtfList()
{
    const char* head = reinterpret_cast<const char*>(&listHead);
    const QString code = textAt(head, 1, 24);
    // The code was decoded for display, so it is turned back into GBK for the lookup. A negative
    // result means not found; etfName then stays zeroed and the title carries no fund name.
    const int found = IsValidCode(win32::utf8ToGbk(code.toStdString()).c_str());
    std::memset(etfName, 0, sizeof etfName);
    if (found >= 0 && m_pCodeTable)
        std::memcpy(etfName, reinterpret_cast<const char*>(&m_pCodeTable[found]) + 56, 31);
    const QString name = textAt(etfName, 0, sizeof etfName);
    const int listDate = at<std::int32_t>(head, 84);
    const auto yesNo = [](char c, const char* yes, const char* no) { return QString::fromUtf8(c ? yes : no); };
    const auto open = [](char c) { return c == 'Y' ? QStringLiteral("允许") : QStringLiteral("不允许"); };

    QString text;
    text += (name + QStringLiteral("申购赎回清单")).rightJustified(70) + QStringLiteral(" \n");
    text += (QStringLiteral("(") + date(listDate) + QStringLiteral(")")).rightJustified(76) + QStringLiteral(" \n");
    text += separator() + QStringLiteral("基本信息\n") + separator();
    // rightJustified counts characters, not columns, so each width is 70 minus the label's Chinese
    // characters. Four such characters with 66 give 62 blanks plus 8 columns, six with 64 give 58
    // plus 12: the colon lands after column 70 both times. A changed label needs its width
    // recomputed.
    text += labelLine(QStringLiteral("基金代码"), 66, code);
    text += separator() + date(at<std::int32_t>(head, 88)) + QStringLiteral("日    信息内容\n") + separator();
    text += labelLine(QStringLiteral("现金差额"), 66, number(at<double>(head, 112), 2));
    text += labelLine(QStringLiteral("最小申购、赎回单位资产净值"), 57, number(at<double>(head, 120), 2));
    text += labelLine(QStringLiteral("基金份额净值"), 64, number(at<double>(head, 128), 4));
    text += separator() + date(listDate) + QStringLiteral("日    信息内容\n") + separator();
    text += labelLine(QStringLiteral("预估现金差额"), 64, number(at<double>(head, 104), 2));
    text += labelLine(QStringLiteral("可以现金替代比例上限"), 60, number(at<double>(head, 96), 2));
    text += labelLine(QStringLiteral("是否需要公布IOPV"), 64, yesNo(head[81], "是", "否"));
    text += labelLine(QStringLiteral("最小申购、赎回单位"), 61, QString::number(at<std::int32_t>(head, 92)));
    text += labelLine(QStringLiteral("最小申购赎回单位现金红利"), 58, number(at<double>(head, 136), 2));
    // This is the head's own figure, so it can be larger than the number of rows printed below.
    const int count = at<std::int32_t>(head, 144);
    text += labelLine(QStringLiteral("申购赎回组合证券数量"), 60, QString::number(count));
    text += labelLine(QStringLiteral("是否开放申购"), 64, open(head[82]));
    text += labelLine(QStringLiteral("是否开放赎回"), 64, open(head[83]));
    text += separator() + QStringLiteral("组合信息内容\n") + separator();

    const QString heads[] = {QStringLiteral("证券代码"),       QStringLiteral("证券名称"),
                             QStringLiteral("股份数量"),       QStringLiteral("现金替代标志"),
                             QStringLiteral("申购替代保证金率"), QStringLiteral("购回替代保证金率"),
                             QStringLiteral("申购替代金额"),     QStringLiteral("赎回替代金额")};
    // every column of the heading and of the rows starts at the same display column
    QString headLine = QStringLiteral(" ");
    for (const QString& heading : heads)
        headLine += QLatin1Char(' ') + padded(heading, ListColumnWidth);
    text += headLine + QStringLiteral(" \n");
    for (int i = 0; components && i < componentCount; ++i) {
        const char* c = components + static_cast<std::size_t>(i) * kComponentSize;
        // Cells must follow the order of heads, which is not the record's order: the ratio at
        // offset 85 is shown before the amounts at 69 and 77. Ratios are scaled to percent, so 0.1
        // appears as "10.00".
        const QString cells[] = {textAt(c, 0, 24),
                                 textAt(c, 24, 32),
                                 QString::number(at<std::int32_t>(c, 56)),
                                 cashFlagText(c[60]),
                                 number(at<double>(c, 61) * 100, 2),
                                 number(at<double>(c, 85) * 100, 2),
                                 number(at<double>(c, 69), 2),
                                 number(at<double>(c, 77), 2)};
        QString line = QStringLiteral(" ");
        for (const QString& cell : cells)
            line += QLatin1Char(' ') + padded(cell, ListColumnWidth);
        text += line + QStringLiteral(" \n");
    }
    text += separator();
    listView->setPlainText(text);
    // Makes the list open at its title.
    listView->moveCursor(QTextCursor::Start);
}

// Returning true consumes the event, so the browser's own menu does not appear; everything else
// goes on to QDialog.
bool TZ_QEtfListPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listView && event->type() == QEvent::ContextMenu) {
        copyMenu->exec(QCursor::pos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

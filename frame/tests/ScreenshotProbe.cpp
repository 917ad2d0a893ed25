// Lays the frame out as a user sees it after the login (the menu window over the frame with
// one module open as a tab) and saves a picture of the screen:
//   deskhost_screenshot_probe <picture.png>
// The module is a quote list of the simulated market's stocks, registered in-process.
#include "frame/status/LinkStateSource.h"
#include "frame/menu/MenuWindow.h"
#include "frame/window/deskhost.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>

namespace {

// Every link up, so that the status bar shows what a logged-in user sees.
class ConnectedLinks : public LinkStateSource
{
public:
    // Replaces whatever the caller's vector held with two fixed entries; the return value true
    // goes with a filled list.
    bool MarketServers(std::vector<LinkServerEntry>& servers) override
    {
        servers = {{1, 10211}, {2, 10212}};
        return true;
    }
    // The id is ignored, so both entries of the list report the same state.
    int MarketServerState(int, int& state) override
    {
        state = 1;
        return 0;
    }
    void MarketLinkServer(int, QByteArray& host, int& port) override
    {
        host = "127.0.0.1";
        port = 7711;
    }
    bool TradeServers(std::vector<LinkServerEntry>& servers) override
    {
        servers = {{3, 10111}};
        return true;
    }
    int TradeServerState(int, int& state) override
    {
        state = 1;
        return 0;
    }
    void TradeLinkServer(int, QByteArray& host, int& port) override
    {
        host = "127.0.0.1";
        port = 7811;
    }
};

// The macro must be a string literal, since it is joined to the slash at compile time; relative
// therefore comes without a leading slash.
QString sourceFile(const char* relative)
{
    return QStringLiteral(TERMINAL_SOURCE_ROOT "/") + relative;
}

// The item has no owner until setItem hands it to the table. Vertical centring is added here
// because setTextAlignment replaces the whole alignment, not just the horizontal part.
QTableWidgetItem* cell(const QString& text, const QColor& colour, Qt::Alignment alignment = Qt::AlignRight)
{
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    item->setTextAlignment(int(alignment | Qt::AlignVCenter));
    return item;
}

QWidget* createQuotePage(QWidget* parent)
{
    const QStringList headers = {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("最新价"),
                                 QStringLiteral("涨跌幅"), QStringLiteral("涨跌"), QStringLiteral("买一价"),
                                 QStringLiteral("卖一价"), QStringLiteral("昨收"), QStringLiteral("成交量(手)"),
                                 QStringLiteral("成交额(万)")};
    // Starts with no rows; the column numbers 0 to 9 used in the loop below must keep to the order
    // of the headers.
    auto* table = new QTableWidget(0, headers.size(), parent);
    table->setObjectName("quotePage");
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setStyleSheet("QTableWidget{background-color: white; alternate-background-color: #f5f8fc; border: 0;"
                         " font: 13px \"微软雅黑\"; selection-background-color: #e9f2ff; selection-color: #333333;}"
                         "QHeaderView::section{background-color: #eef2f7; color: #5b6b82; border: 0;"
                         " border-bottom: 1px solid #d6dce6; padding: 6px; font: 13px \"微软雅黑\";}");
    // If the list can't be opened, the page is still returned with its headers and no rows, so a
    // picture is saved all the same.
    QFile file(sourceFile("resources/simmarket/stocks.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // A fixed seed gives the same figures on each run, so two pictures can be compared. Each row
    // draws twice, first the change and then the volume; another draw in between would alter the
    // rows after it.
    QRandomGenerator random(20240618);
    // The limit counts rows added, not lines read, so skipped lines don't use it up.
    while (!in.atEnd() && table->rowCount() < 30) {
        const QStringList fields = in.readLine().split('\t');
        // The size is tested first because fields 0 to 3 are read afterwards. A blank line splits
        // into one field and is dropped here, as are comments and the heading line.
        if (fields.size() < 4 || fields[0].startsWith('#') || fields[0] == "code")
            continue;
        const double previous = fields[3].toDouble();
        // The draw is a signed int from 0 to 1599, so the change runs from -7.00% to +8.99%. A
        // draw of 1000 gives 0.03, which takes a previous close of 10.00 to 10.30.
        const double change = (random.bounded(1600) - 700) / 10000.0;
        const double last = previous * (1 + change);
        // Red for a rise and green for a fall, as is usual on Chinese markets; a draw of exactly
        // 700 means no change and gives grey.
        const QColor colour = change > 0 ? QColor(230, 30, 30) : change < 0 ? QColor(0, 150, 60) : QColor(51, 51, 51);
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, cell(fields[0], QColor(51, 51, 51), Qt::AlignLeft));
        table->setItem(row, 1, cell(fields[2], QColor(51, 51, 51), Qt::AlignLeft));
        table->setItem(row, 2, cell(QString::number(last, 'f', 2), colour));
        table->setItem(row, 3, cell(QString::asprintf("%+.2f%%", change * 100), colour));
        table->setItem(row, 4, cell(QString::asprintf("%+.2f", last - previous), colour));
        table->setItem(row, 5, cell(QString::number(last - 0.01, 'f', 2), colour));
        table->setItem(row, 6, cell(QString::number(last + 0.01, 'f', 2), colour));
        table->setItem(row, 7, cell(QString::number(previous, 'f', 2), QColor(51, 51, 51)));
        const int volume = 20000 + int(random.bounded(900000));
        table->setItem(row, 8, cell(QString::number(volume), QColor(51, 51, 51)));
        // Volume is in lots of 100 shares and the amount in units of 10,000, hence the division by
        // 100: 50000 lots at 10.30 give 5150.
        table->setItem(row, 9, cell(QString::number(volume * last / 100.0, 'f', 0), QColor(51, 51, 51)));
    }
    return table;
}

const PanelRuntimeClass quoteClass = {"CDlgQuoteList", &createQuotePage};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("deskhost.png");
    TZ_StartLoad_Init();
    // Kept in a variable because constData points into it; a temporary would be gone before the
    // registration below.
    const QByteArray title = win32::toGbk(QStringLiteral("沪深行情"));
    TZ_RegistWndInfo(10000, 19101, 1, title.constData(), title.constData(), nullptr,
                     const_cast<PanelRuntimeClass*>(&quoteClass), "QuoteMax", "QuoteMin", 1, "", 0);

    // Declared before the frame, which is built on a reference to it, and still alive when the
    // frame is deleted at the end.
    ConnectedLinks links;
    auto* frame = new deskhost(links);
    auto* menu = new MenuWindow();
    frame->Init();
    menu->init();
    menu->show();
    QComboBox* fast = menu->menu(0);
    // A combo box sends activated only when a user picks an entry, so it is sent by hand. The text
    // has to match the title registered above; otherwise findText gives -1.
    emit fast->activated(fast->findText(QStringLiteral("沪深行情")));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    menu->move(area.left() + (area.width() - menu->width()) / 2, area.top() + 60);
    menu->raise();

    // without a window manager the frame is given the screen's area itself
    frame->setGeometry(area);

    // Stays 1 unless the picture is really written; this value, not that of exec, becomes the exit
    // code.
    int result = 1;
    // The two seconds let the event loop lay out and paint the windows first. Capturing by
    // reference works because main waits in exec until the lambda has run.
    QTimer::singleShot(2000, [&]() {
        // the menu window is translucent: it is laid over the frame as a compositing desktop would
        QImage screen = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&screen);
        // The difference of the two positions turns the menu's place on the screen into one inside
        // the frame's picture: a menu at (760, 60) over a frame at (0, 0) is drawn at (760, 60).
        painter.drawPixmap(menu->pos() - frame->pos(), menu->grab());
        painter.end();
        result = screen.save(picture) ? 0 : 1;
        QCoreApplication::exit(0);
    });
    app.exec();
    delete menu;
    delete frame;
    return result;
}

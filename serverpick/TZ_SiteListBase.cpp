/*
 * Shows speed-test results in a table that is made only when the first usable records arrive.
 * setSiteList decodes the raw records by byte offset into rows, keeps a copy of the raw bytes for
 * each kind, and writes the rows into the model. Column widths and the selected row are stored
 * before a refill and restored after it, so new results do not disturb the user's view. The button
 * clicks go to virtual handlers that a subclass overrides.
 */
#include "serverpick/TZ_SiteListBase.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <cstring>

namespace {

constexpr int tradeRecordSize = 540;
constexpr int marketRecordSize = 476;
// The six widths add up to 458, just inside the 460 pixels that buildTable gives the view.
const int defaultWidths[] = {40, 70, 110, 100, 80, 58};

// Where the fields of a speed record lie, by its kind.
struct RecordLayout
{
    int size;
    int name;
    int type;
    int delay;
    int rating;
    int current;
};
const RecordLayout tradeLayout = {tradeRecordSize, 132, 284, 360, 408, 364};
const RecordLayout marketLayout = {marketRecordSize, 132, 284, 296, 344, 300};

// Copies the bytes out instead of casting the pointer, because a position in a char buffer need
// not be aligned for an int.
int readInt(const char* record, int offset)
{
    int value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

struct RatingLook
{
    int rating;
    const char* text;
    QColor colour;
};
// setSiteList looks a rating up here by value, so the order of the entries is free. A rating
// outside -2 to 4 matches nothing and leaves the state cell empty.
const RatingLook ratingLooks[] = {
    {-2, "连接中", QColor(225, 135, 0)},
    {-1, "连接失败", QColor(220, 20, 60)},
    {0, "超时", QColor(255, 0, 0)},
    {1, "良好", QColor(0, 128, 0)},
    {2, "一般", QColor(255, 140, 0)},
    {3, "差", QColor(244, 164, 96)},
    {4, "连接成功", QColor(0, 128, 0)},
};

// The type code counts for trade rows only; a market row gets the same text whatever its type. An
// unlisted trade code gives an empty text, not an error.
QString businessText(const SiteListRow& row)
{
    switch (row.kind) {
    case SITE_LIST_TRADE:
        switch (row.typeCode) {
        case 10111: return QString::fromUtf8("股票");
        case 10112: return QString::fromUtf8("信用");
        case 10113: return QString::fromUtf8("期货");
        case 10114: return QString::fromUtf8("期权");
        default: return QString();
        }
    case SITE_LIST_MARKET: return QString::fromUtf8("行情");
    case SITE_LIST_MANAGEMENT: return QString::fromUtf8("管理");
    default: return QString();
    }
}

const char* tableStyle =
    "QTableView{ font: 12px \"微软雅黑\"; gridline-color: rgb(240,240,240); border: 1px solid rgb(240,240,240);"
    " background-color: white; selection-background-color: rgb(23,165,230); }\n"
    "QHeaderView::section{ background-color: white; height: 25px; border: 1px solid rgb(240,240,240); }\n"
    "QScrollBar:vertical{ width: 12px; background: rgb(237, 243, 255); }\n"
    "QScrollBar:horizontal{ height: 12px; background: rgb(237, 243, 255); }\n"
    "QScrollBar::handle:vertical, QScrollBar::handle:horizontal{ background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
    " stop:0 rgba(250, 250, 250, 255), stop:1 rgba(235, 240, 245, 255)); }\n"
    "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover{ background: rgba(210, 230, 245, 255); }\n"
    "QScrollBar::add-line:vertical{ width: 10px; height: 10px; border-image: url(APPDIR/Skin/ScrollBottom.png); }\n"
    "QScrollBar::sub-line:vertical{ width: 10px; height: 10px; border-image: url(APPDIR/Skin/ScrollTop.png); }\n"
    "QScrollBar::add-line:horizontal{ width: 10px; height: 10px; border-image: url(APPDIR/Skin/ScrollRight.png); }\n"
    "QScrollBar::sub-line:horizontal{ width: 10px; height: 10px; border-image: url(APPDIR/Skin/ScrollLeft.png); }\n";

} // namespace

// Only the buttons are made here. The view and the model stay null until buildTable runs, so
// tableView() and model() can return null before the first records.
TZ_SiteListBase::TZ_SiteListBase(QWidget* parent)
    : QWidget(parent)
{
    QPushButton* link = makeButton("Link", 13);
    QPushButton* speed = makeButton("Speed", 39);
    QPushButton* add = makeButton("Add", 121);
    QPushButton* modify = makeButton("Modify", 147);
    QPushButton* remove = makeButton("Delete", 176);
    // The slots are virtual, so connecting to the base's member still reaches a subclass's
    // override.
    connect(link, &QPushButton::clicked, this, &TZ_SiteListBase::clickLink);
    connect(speed, &QPushButton::clicked, this, &TZ_SiteListBase::clickSpeed);
    connect(add, &QPushButton::clicked, this, &TZ_SiteListBase::clickAdd);
    connect(modify, &QPushButton::clicked, this, &TZ_SiteListBase::clickModify);
    connect(remove, &QPushButton::clicked, this, &TZ_SiteListBase::clickDelete);
    m_window = win32::handleOf(this);
}

TZ_SiteListBase::~TZ_SiteListBase() = default;

// The image name is both the object name, by which a button can be found, and the first part of
// its three picture names.
QPushButton* TZ_SiteListBase::makeButton(const char* image, int y)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(image));
    button->setFixedSize(69, 21);
    button->move(474, y);
    const QString dir = QApplication::applicationDirPath() + "/";
    // The first arg fills %1 and leaves %2 open: "Link" gives "Skin/Link_%2.png", and
    // skin.arg("Hot") below then gives "Skin/Link_Hot.png".
    const QString skin = QStringLiteral("Skin/%1_%2.png").arg(QString::fromLatin1(image));
    button->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
                                         "QPushButton:pressed{border-image: url(%3);}")
                              .arg(dir + skin.arg("Normal"), dir + skin.arg("Hot"), dir + skin.arg("Pushed")));
    return button;
}

// May be called again at any time: the view and the model are created once and reused, and every
// other setting is applied afresh. The table is empty afterwards.
void TZ_SiteListBase::buildTable()
{
    if (!m_view)
        m_view = new QTableView(this);
    if (!m_model)
        m_model = new QStandardItemModel(this);
    // Clearing drops the columns and the header labels along with the rows, so both have to be set
    // again below.
    m_model->clear();
    m_model->setColumnCount(6);
    m_model->setHorizontalHeaderLabels({QString::fromUtf8("序"), QString::fromUtf8("业务"), QString::fromUtf8("主站名称"),
                                        QString::fromUtf8("网络延时(毫秒)"), QString::fromUtf8("状态"),
                                        QString::fromUtf8("当前连接")});
    m_view->setModel(m_model);
    m_view->setGeometry(0, 0, 460, 210);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setAutoScroll(false);
    // Default widths come first and restoreViewState then puts the stored ones over them. On the
    // first build nothing is stored, so the defaults stay.
    for (int column = 0; column < 6; ++column)
        m_view->setColumnWidth(column, defaultWidths[column]);
    restoreViewState();
    applyStyleSheet();
    m_view->show();
}

void TZ_SiteListBase::applyStyleSheet()
{
    QString style = QString::fromUtf8(tableStyle);
    // APPDIR in the style text is a placeholder; the full application path makes the pictures
    // independent of the working directory.
    style.replace("APPDIR", QApplication::applicationDirPath());
    setStyleSheet(style);
}

// Must run before the rows change, because removing them also takes the current index away. A
// missing selection is stored as -1, which restoreViewState skips.
void TZ_SiteListBase::storeViewState()
{
    if (!m_view || !m_model)
        return;
    m_columnWidths.clear();
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_columnWidths.append(m_view->columnWidth(column));
    const QModelIndex current = m_view->selectionModel() ? m_view->selectionModel()->currentIndex() : QModelIndex();
    m_selectedRow = current.isValid() ? current.row() : -1;
}

// Applies only what still fits: a stored row 2 is selected again in a table of three rows, but not
// in a table of one.
void TZ_SiteListBase::restoreViewState()
{
    if (!m_view || !m_model)
        return;
    for (int column = 0; column < m_columnWidths.size() && column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, m_columnWidths[column]);
    if (m_selectedRow >= 0 && m_selectedRow < m_model->rowCount())
        m_view->selectRow(m_selectedRow);
}

// Null records or a count below 1 return at once and leave the table as it was. Otherwise records
// must hold count whole records of the size that belongs to kind, since nothing here can check the
// length.
void TZ_SiteListBase::setSiteList(const char* records, int count, int kind, bool keep)
{
    if (!records || count < 1)
        return;
    // Stands before the check of the kind, so a call with another kind still stores widths and
    // selection but changes no row.
    storeViewState();
    if (kind != SITE_LIST_TRADE && kind != SITE_LIST_MARKET)
        return;

    const RecordLayout& layout = kind == SITE_LIST_TRADE ? tradeLayout : marketLayout;
    std::vector<SiteListRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* record = records + static_cast<size_t>(i) * layout.size;
        SiteListRow& row = rows[static_cast<size_t>(i)];
        std::memset(&row, 0, sizeof row);
        row.kind = kind;
        row.typeCode = readInt(record, layout.type);
        std::memcpy(row.name, record + layout.name, sizeof row.name);
        row.delay = readInt(record, layout.delay);
        row.rating = readInt(record, layout.rating);
        row.current = readInt(record, layout.current);
    }
    {
        // Each kind has its own lock, held only while the raw copy and its count are replaced
        // together. The rows and the widgets are handled outside it.
        std::mutex& lock = kind == SITE_LIST_TRADE ? m_tradeLock : m_marketLock;
        std::lock_guard<std::mutex> guard(lock);
        std::vector<char>& kept = kind == SITE_LIST_TRADE ? m_tradeRecords : m_marketRecords;
        kept.assign(records, records + static_cast<size_t>(count) * layout.size);
        (kind == SITE_LIST_TRADE ? m_tradeCount : m_marketCount) = count;
    }
    m_rows = rows;

    if (!m_view || !m_model || m_rebuild) {
        m_rebuild = false;
        buildTable();
    }
    // Must be read before any row is added: with keep and two rows in the model, the new numbers
    // begin at 3.
    const int firstNumber = keep ? m_model->rowCount() + 1 : 1;
    if (!keep)
        m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < count; ++i) {
        const SiteListRow& row = m_rows[static_cast<size_t>(i)];
        QList<QStandardItem*> items;
        items << new QStandardItem(QString::number(firstNumber + i)) << new QStandardItem(businessText(row))
              << new QStandardItem(win32::fromGbk(row.name, sizeof row.name))
              << new QStandardItem(QString::number(row.delay)) << new QStandardItem << new QStandardItem;
        for (const auto& look : ratingLooks) {
            if (look.rating == row.rating) {
                items[4]->setText(QString::fromUtf8(look.text));
                items[4]->setForeground(QBrush(look.colour));
            }
        }
        // The connected site gets its check mark and a background across all six cells, so the
        // whole row stands out.
        if (row.current == 1) {
            items[5]->setText(QString::fromUtf8("√"));
            items[5]->setForeground(QBrush(QColor(0, 128, 0)));
            for (auto* item : items)
                item->setBackground(QBrush(QColor(255, 189, 181)));
        }
        for (auto* item : items)
            item->setTextAlignment(Qt::AlignCenter);
        // Rows are written from model row 0 on; kept rows beyond them stay as they were.
        if (i < m_model->rowCount() && keep) {
            // The model takes ownership of the items and deletes the ones they replace.
            for (int column = 0; column < items.size(); ++column)
                m_model->setItem(i, column, items[column]);
        } else {
            m_model->appendRow(items);
        }
    }
    // Comes last because the stored row can be selected only once the new rows exist.
    restoreViewState();
}

void TZ_SiteListBase::clickLink() {}
void TZ_SiteListBase::clickSpeed() {}
void TZ_SiteListBase::clickModify() {}
void TZ_SiteListBase::clickAdd() {}
void TZ_SiteListBase::clickDelete() {}

// The base acts on no window message; Qt's own handling stays as it is.
bool TZ_SiteListBase::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    return QWidget::nativeEvent(eventType, message, result);
}

/*
 * Reads typed fields out of a block of fixed-size records and turns them into values, texts and
 * colours. A cell's column code picks the reading in getRowColumnData; the display form then
 * formats that raw value, while the colour form uses the raw value or the stored integer. Offsets,
 * sizes and codes are parallel lists indexed by column, and offsets count from the start of a
 * record, so the record size and the column set must describe the same layout.
 */
#include "deskwidgets/record/TcTableModel.h"
#include "deskwidgets/record/TZTableDefine.h"
#include "deskwidgets/record/TcColumnSetItem.h"
#include "viewkit/record/RecordValueFormat.h"

#include <cstring>

namespace {

// Drops the painting flags so that they do not affect how a field is read: 0x1000103, a progress
// bar over 0x103, is handled as 259, Tc_Price.
int codeOf(int type)
{
    return type & 0xFFFF;
}

} // namespace

TcTableModel::TcTableModel(QObject* parent)
    : RecordTableModel<BasicTableModel>(parent)
{
}

void TcTableModel::setTcItemSize(int bytes)
{
    m_records.setRecordSize(bytes);
}

void TcTableModel::setTcColumnSet(const QList<int>& offsets, const QList<int>& sizes,
                                  const QList<int>& types)
{
    m_offsets = offsets;
    m_sizes = sizes;
    m_columnCodes = types;
}

const char* TcTableModel::getItemData(int row) const
{
    return m_records.record(row);
}

// Checks where the field starts, not where it ends: with 40-byte records offset 39 gives a pointer
// and offset 40 gives null.
const char* TcTableModel::getUnitData(int row, int column) const
{
    const char* record = m_records.record(row);
    if (!record || column < 0 || column >= m_offsets.size())
        return nullptr;
    const int offset = m_offsets.at(column);
    if (offset < 0 || offset >= m_records.recordSize())
        return nullptr;
    return record + offset;
}

void TcTableModel::getListData(char*& data, int& count) const
{
    // The caller's pointer must be null or come from new char[], because it is freed before
    // anything else is looked at.
    delete[] data;
    data = nullptr;
    // The count is set before the whole-record check, so callers should test data for null first.
    // With 40-byte records a block of 100 bytes leaves 20 over and hands out no buffer.
    count = m_records.count();
    const QByteArray& bytes = m_records.bytes();
    if (m_records.recordSize() < 1 || bytes.size() % m_records.recordSize() != 0)
        return;
    data = new char[size_t(bytes.size())]();
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
}

void TcTableModel::getListData(QByteArray& data) const
{
    data = m_records.bytes();
}

void TcTableModel::releaseModelData(void*& data, bool isArray)
{
    char* bytes = static_cast<char*>(data);
    releaseModelData(bytes, isArray);
    // The inner call only nulls the local pointer, so the caller's pointer is cleared here. Going
    // through char* is needed because deleting a void* is undefined.
    data = nullptr;
}

// isArray must match the allocation: true for new[], as in getListData, and false for a single
// new.
void TcTableModel::releaseModelData(char*& data, bool isArray)
{
    if (isArray)
        delete[] data;
    else
        delete data;
    data = nullptr;
}

int TcTableModel::columnType(int column) const
{
    return columnCode(column);
}

// Takes the column first and the row second, the reverse of getUnitData; both are ints, so a swap
// compiles silently.
QVariant TcTableModel::getRowColumnData(int column, int row) const
{
    const RecordField field = fieldOf(row, column);
    if (!isDeclaredCell(row, column))
        return {};
    switch (const int code = codeOf(columnCode(column))) {
    case Tc_Check:
    case Tc_RowNumber:
        return row;
    case Tc_Text:
    case Tc_Code:
    case Tc_Name:
        return field.text();
    case Tc_Time:
    case Tc_Date:
    case Tc_Int:
        return field.value(RecordField::Int32);
    case Tc_Bool:
        return field.value(RecordField::Bool);
    case Tc_Int64:
    case Tc_Price:
        return field.value(RecordField::Int64);
    case Tc_Float:
        return field.value(RecordField::Float);
    case Tc_Double:
    case Tc_Amount:
    case Tc_Change:
        return field.value(RecordField::Double);
    case Tc_MessageType: {
        const QVariant kind = field.value(RecordField::Int32);
        // An invalid variant converts to 0, so without this test an unreadable field would show
        // the text of kind 0, a login.
        if (!kind.isValid())
            return {};
        return deskwidgets::TZTableDefine::getInstance()->messageTypeToString(char(kind.toInt()));
    }
    default:
        return RecordValueFormat::lookupText(code, field);   // 262 to 267, else no value
    }
}

QVariant TcTableModel::getTcModelRawData(const QModelIndex& index) const
{
    return getRowColumnData(index.column(), index.row());
}

QVariant TcTableModel::getTcModelDisplayData(const QModelIndex& index) const
{
    const int code = codeOf(columnType(index.column()));
    // The raw value of a check column is its row, which would otherwise be shown as text beside
    // the box.
    if (code == Tc_Check)
        return QString();
    // Goes through the virtual raw form, so a subclass that overrides it for a column has its
    // value formatted here too.
    const QVariant raw = getTcModelRawData(index);
    // Stops a missing value from being formatted as zero.
    if (!raw.isValid())
        return {};
    switch (code) {
    case Tc_Time:
        return RecordValueFormat::timeText(raw.toInt());
    case Tc_Date:
        return RecordValueFormat::dateText(raw.toInt());
    case Tc_Bool:
        return RecordValueFormat::boolText(raw.toBool());
    case Tc_Float:
    case Tc_Double:
        return RecordValueFormat::fixedText(raw.toDouble(), 3);
    case Tc_Price:
        return RecordValueFormat::priceText(raw.toLongLong());
    case Tc_Amount:
    case Tc_Change:
        return RecordValueFormat::fixedText(raw.toDouble(), 2);
    default:
        return raw;
    }
}

QVariant TcTableModel::getTcModelColorData(const QModelIndex& index) const
{
    if (!isDeclaredCell(index.row(), index.column()))
        return RecordValueFormat::textColour();
    switch (codeOf(columnType(index.column()))) {
    case Tc_Change:
        return RecordValueFormat::changeColour(getTcModelRawData(index).toDouble());
    case Tc_TradeType:
        // Reads the stored integer instead of the raw form, which has already turned this code
        // into text; the report type below does the same.
        return RecordValueFormat::tradeTypeColour(fieldOf(index.row(), index.column()).int32());
    case Tc_ReportType:
        return RecordValueFormat::reportTypeColour(fieldOf(index.row(), index.column()).int32());
    default:
        return RecordValueFormat::textColour();
    }
}

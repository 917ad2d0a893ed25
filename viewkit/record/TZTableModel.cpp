/*
 * Answers for the cells of a block of fixed-size records, using four parallel lists that give each
 * column its offset, size, data type and show type. The show type selects the kind of value and
 * the data type how its bytes are read; the display text is then built from the raw value. The
 * index forms forward to the virtual row-and-column forms, so an override of the latter serves
 * both. The column lists and record size must describe the same record layout as the block.
 */
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/RecordValueFormat.h"
#include "viewkit/record/TZColumnSetItem.h"

namespace {

constexpr int kindMask = 0xFFFF;

int kindOf(int showType)
{
    // Drops decimals and painting bits: TZShow_Background | TZShow_Price is 0x2000103 and gives
    // 0x103, which is 259.
    return showType & kindMask;
}

// 2 unless the show type names other decimals; 7 means none.
int decimalsOf(int showType)
{
    // The mask removes the painting byte, so 0x1030000 gives 3 just as 0x30000 does.
    const int code = (showType >> 16) & 0xFF;
    if (code >= 1 && code <= 6)
        return code;
    return code == 7 ? 0 : 2;
}

RecordField::Storage storageOf(int dataType)
{
    switch (dataType) {
    case TZ_Text:
        return RecordField::Text;
    case TZ_Time:
    case TZ_Date:
    case TZ_Int:
        return RecordField::Int32;
    case TZ_Bool:
        return RecordField::Bool;
    case TZ_Int64:
        return RecordField::Int64;
    case TZ_Float:
        return RecordField::Float;
    case TZ_Double:
        return RecordField::Double;
    case TZ_Char:
        return RecordField::Int8;
    case TZ_UChar:
        return RecordField::UInt8;
    case TZ_Short:
        return RecordField::Int16;
    case TZ_UShort:
        return RecordField::UInt16;
    case TZ_UInt:
        return RecordField::UInt32;
    default:
        return RecordField::None;
    }
}

bool isLookup(int kind)
{
    // Relies on the lookup kinds being consecutive, 262 to 267. They equal the values of
    // RecordValueFormat::Lookup, which lets a kind be passed to lookupText unchanged.
    return kind >= TZShow_Exchange && kind <= TZShow_PriceType;
}

} // namespace

TZTableModel::TZTableModel(QObject* parent)
    : RecordTableModel<BaseTableModel>(parent)
{
}

void TZTableModel::setTcRowByteSize(int bytes)
{
    m_records.setRecordSize(bytes);
}

int TZTableModel::getTcRowByteSize() const
{
    return m_records.recordSize();
}

void TZTableModel::setTcColumnSet(const QList<int>& offsets, const QList<int>& sizes,
                                  const QList<int>& dataTypes, const QList<int>& showTypes)
{
    // The number of offsets decides how many columns are declared. A shorter list among the others
    // reads as 0 for the columns it lacks: no size, an unknown data type or the plain show type.
    m_offsets = offsets;
    m_sizes = sizes;
    m_dataTypes = dataTypes;
    m_columnCodes = showTypes;
}

QByteArray TZTableModel::getByteData() const
{
    return m_records.bytes();
}

bool TZTableModel::tcRowIsValid(int row) const
{
    return m_records.isValid(row);
}

QByteArray TZTableModel::getByteRow(int row) const
{
    const char* record = m_records.record(row);
    // The bytes are copied, so the returned row stays as it is when the block is replaced later. A
    // row without a record gives an empty array.
    return record ? QByteArray(record, m_records.recordSize()) : QByteArray();
}

bool TZTableModel::setByteRow(const QByteArray& data, int row)
{
    return m_records.replaceRecord(row, data);
}

bool TZTableModel::setByteRow(const char* data, int row)
{
    // The row is checked before anything is copied. The pointer carries no length, so the caller
    // must provide at least one full record of bytes.
    if (!data || !tcRowIsValid(row))
        return false;
    return m_records.replaceRecord(row, QByteArray(data, m_records.recordSize()));
}

int TZTableModel::showTypeOf(int column) const
{
    return columnCode(column);
}

QVariant TZTableModel::getTcModelRawData(int row, int column) const
{
    const int kind = kindOf(columnCode(column));
    // A check column has no value in the record; its state is kept apart from the block.
    if (kind == TZShow_Check || !isDeclaredCell(row, column))
        return {};
    // Answered before the field is touched, so the column needs no usable offset or size. The
    // value is the zero-based row.
    if (kind == TZShow_RowNumber)
        return row;
    const RecordField field = fieldOf(row, column);
    if (isLookup(kind))
        return RecordValueFormat::lookupText(kind, field);
    // Codes and names are tried as text first. Without a NUL inside the field there is no text,
    // and the column's data type decides below.
    if (kind == TZShow_Code || kind == TZShow_Name) {
        const QVariant text = field.text();
        if (text.isValid())
            return text;
    }
    return field.value(storageOf(m_dataTypes.value(column, 0)));
}

QVariant TZTableModel::getTcModelRawData(const QModelIndex& index) const
{
    return getTcModelRawData(index.row(), index.column());
}

QVariant TZTableModel::getTcModelDisplayData(int row, int column) const
{
    const int showType = showTypeOf(column);
    const int kind = kindOf(showType);
    if (kind == TZShow_Check)
        return {};
    // Goes through the virtual raw form, so a subclass that translates its own codes there also
    // changes the displayed text.
    const QVariant raw = getTcModelRawData(row, column);
    if (!raw.isValid())
        return {};
    switch (kind) {
    case TZShow_Price:
        return RecordValueFormat::priceText(raw.toLongLong());
    case TZShow_Amount:
    case TZShow_Change:
        return RecordValueFormat::fixedText(raw.toDouble(), 2);
    case TZShow_RowNumber:
        return raw;
    default:
        break;
    }
    // Finished texts leave here, and the kinds handled above have already returned, so neither
    // decimals nor the percent sign of the show type affects them.
    if (kind == TZShow_Code || kind == TZShow_Name || isLookup(kind) || raw.userType() == QMetaType::QString)
        return raw;
    QVariant text;
    switch (m_dataTypes.value(column, 0)) {
    case TZ_Time:
        text = RecordValueFormat::timeText(raw.toInt());
        break;
    case TZ_Date:
        text = RecordValueFormat::dateText(raw.toInt());
        break;
    case TZ_Bool:
        text = RecordValueFormat::boolText(raw.toBool());
        break;
    case TZ_Float:
    case TZ_Double:
        // With TZShow_Percent | TZShow_Decimals1 a Double of 12.5 becomes 12.5 here and 12.5 %
        // below.
        text = RecordValueFormat::fixedText(raw.toDouble(), decimalsOf(showType));
        break;
    default:
        // Integers stay numbers in the variant unless the percent sign turns them into text.
        text = raw;
        break;
    }
    if (showType & TZShow_Percent)
        return text.toString() + QStringLiteral(" %");
    return text;
}

QVariant TZTableModel::getTcModelDisplayData(const QModelIndex& index) const
{
    return getTcModelDisplayData(index.row(), index.column());
}

QVariant TZTableModel::getTcModelColorData(int row, int column) const
{
    if (!isDeclaredCell(row, column))
        return {};
    switch (kindOf(showTypeOf(column))) {
    case TZShow_Change:
        // A field that cannot be read converts to 0, which falls in the unchanged range and gives
        // the text colour.
        return RecordValueFormat::changeColour(getTcModelRawData(row, column).toDouble());
    case TZShow_TradeType:
        // Reads the number from the field again, because the raw value of a lookup column is
        // already its text.
        return RecordValueFormat::tradeTypeColour(fieldOf(row, column).int32());
    case TZShow_ReportType:
        return RecordValueFormat::reportTypeColour(fieldOf(row, column).int32());
    default:
        return RecordValueFormat::textColour();
    }
}

QVariant TZTableModel::getTcModelColorData(const QModelIndex& index) const
{
    return getTcModelColorData(index.row(), index.column());
}

QVariant TZTableModel::getTcModelBackgroundData(int, int) const
{
    return RecordValueFormat::backgroundColour();
}

QVariant TZTableModel::getTcModelBackgroundData(const QModelIndex& index) const
{
    return getTcModelBackgroundData(index.row(), index.column());
}

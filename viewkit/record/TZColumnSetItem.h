#pragma once

#include <QString>

// How a field of a generic record table is stored (integers little-endian).
enum TZColumnDataType {
    TZ_Text = 3,     // GBK text, NUL-terminated inside the field
    TZ_Time = 4,     // int32 hhmmss
    TZ_Date = 5,     // int32 yyyymmdd
    TZ_Bool = 6,     // one byte
    TZ_Int = 7,
    TZ_Int64 = 8,
    TZ_Float = 9,
    TZ_Double = 10,
    TZ_Char = 11,
    TZ_UChar = 12,
    TZ_Short = 13,
    TZ_UShort = 14,
    TZ_UInt = 15,
};

// How a generic record table presents a value. The low 16 bits name the kind, bits 16 to 23
// the decimals of a Float or Double (1 to 6, 7 for none) and the top byte the painting.
enum TZColumnShowType {
    TZShow_Plain = 0,
    TZShow_Check = 1,
    TZShow_RowNumber = 2,
    TZShow_Code = 257,
    TZShow_Name = 258,
    TZShow_Price = 259,   // int64 in ten-thousandths
    TZShow_Amount = 260,
    TZShow_Change = 261,
    TZShow_Exchange = 262,
    TZShow_TradeType = 263,
    TZShow_BusinessStatus = 264,
    TZShow_ReportType = 265,
    TZShow_EntrustStatus = 266,
    TZShow_PriceType = 267,
    TZShow_Decimals1 = 0x10000,
    TZShow_Decimals2 = 0x20000,
    TZShow_Decimals3 = 0x30000,
    TZShow_Decimals4 = 0x40000,
    TZShow_Decimals5 = 0x50000,
    TZShow_Decimals6 = 0x60000,
    TZShow_Decimals0 = 0x70000,
    TZShow_Percent = 0x1000000,      // the text followed by " %" over a progress bar
    TZShow_Background = 0x2000000,   // the cell filled with the model's background colour
};

// One column of a generic record table.
struct TZColumnSetItem
{
    QString title;
    int width = 0;
    int alignment = 0;   // Qt alignment flags
    int offset = 0;      // byte offset of the field in the record
    int size = 0;        // byte size of the field (texts)
    int dataType = 0;    // TZColumnDataType
    int showType = 0;    // TZColumnShowType
};

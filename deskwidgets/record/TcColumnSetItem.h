#pragma once

#include <QString>

// Storage and presentation of a record-table column in one code (low 16 bits), with painting
// flags in the top byte that may be added to any code. Integers are little-endian.
enum TcColumnType {
    Tc_Check = 1,            // check box; raw value the model row
    Tc_RowNumber = 2,        // the 1-based position on screen
    Tc_Text = 3,             // GBK text, NUL-terminated inside the field
    Tc_Time = 4,             // int32 hhmmss
    Tc_Date = 5,             // int32 yyyymmdd
    Tc_Bool = 6,             // one byte
    Tc_Int = 7,
    Tc_Int64 = 8,
    Tc_Float = 9,            // three decimals
    Tc_Double = 10,          // three decimals
    Tc_Code = 257,
    Tc_Name = 258,
    Tc_Price = 259,          // int64 in ten-thousandths, two decimals
    Tc_Amount = 260,         // double, two decimals
    Tc_Change = 261,         // double, two decimals, red above 0.0005 and green below -0.0005
    Tc_Exchange = 262,
    Tc_TradeType = 263,
    Tc_BusinessStatus = 264,
    Tc_ReportType = 265,
    Tc_EntrustStatus = 266,
    Tc_PriceType = 267,
    Tc_MessageType = 268,    // int32, its low byte counts
    Tc_ProgressBar = 0x1000000,
    Tc_Background = 0x2000000,
};

// One column of a record table: title, width, Qt alignment, where the field lies in a record
// and its TcColumnType.
struct TcColumnSetItem
{
    QString title;
    int width = 0;
    int alignment = 0;
    int offset = 0;
    int size = 0;
    int type = 0;
};

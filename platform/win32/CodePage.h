#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// Texts inside records and files are in the local code page, GBK; source files and Qt are
// UTF-16/UTF-8. Convert at the boundary with these, never with toLocal8Bit (UTF-8 here).
namespace win32 {

QByteArray toGbk(const QString& text);
// Reads at most maxBytes bytes (or up to the first NUL when maxBytes < 0).
QString fromGbk(const char* text, int maxBytes = -1);
QString fromGbk(const QByteArray& text);

std::string utf8ToGbk(const std::string& utf8);
std::string gbkToUtf8(const std::string& gbk);

// How a text that fills a fixed field ends: with a NUL in the field's last byte, or using the
// last byte too (stored fields that every reader reads by their width).
enum class GbkFieldEnd { Terminated, FullWidth };

// Copies text as GBK into a fixed char field, NUL-terminated unless end says otherwise, cut on
// a character boundary when it does not fit; the rest of the field is zeroed so records hold
// no stale bytes.
void copyGbk(char* field, int fieldSize, const QString& text, GbkFieldEnd end = GbkFieldEnd::Terminated);
// The same for a text already in GBK, read up to its first NUL or gbkSize bytes.
void copyGbk(char* field, int fieldSize, const char* gbk, int gbkSize,
             GbkFieldEnd end = GbkFieldEnd::Terminated);

} // namespace win32

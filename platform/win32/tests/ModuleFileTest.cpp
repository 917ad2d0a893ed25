/*
 * Checks the path that GetModuleFileNameA and GetModuleFileNameW report for a null module and for
 * an address inside loaded code. The narrow path, taken through moduleName, is first compared with
 * the one Qt gives for the program and then serves as the yardstick for the cut name and the wide
 * form.
 */
#include "platform/win32/CodePage.h"
#include "platform/win32/Handles.h"
#include "platform/win32/ModuleFile.h"
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <string>

namespace {

void functionOfTheProgram() {}

std::string moduleName(HMODULE module)
{
    char buffer[MAX_PATH * 4];
    const DWORD count = GetModuleFileNameA(module, buffer, sizeof(buffer));
    return std::string(buffer, count);
}

} // namespace

TEST(ModuleFile, NullModuleIsTheRunningProgram)
{
    const std::string expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString();
    EXPECT_EQ(moduleName(nullptr), expected);
    // An address inside the program names the program as well.
    EXPECT_EQ(moduleName(reinterpret_cast<HMODULE>(&functionOfTheProgram)), expected);
}

TEST(ModuleFile, AddressInsideALibraryNamesTheLibrary)
{
    // The function's own address lies in the library that implements it, so the lookup must lead
    // there and not to the test program.
    const std::string name = moduleName(reinterpret_cast<HMODULE>(&GetModuleFileNameA));
    EXPECT_EQ(QFileInfo(QString::fromStdString(name)).fileName(), "libwin32.so");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(name)).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(name)));
}

TEST(ModuleFile, NameThatDoesNotFitIsCutAndTerminated)
{
    // Filled with x so that the NUL at index 4 must come from the call. Size 5 leaves room for
    // four characters and the terminator, yet the returned count is 5.
    char buffer[6] = "xxxxx";
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[4], '\0');
    EXPECT_EQ(std::string(buffer), moduleName(nullptr).substr(0, 4));
}

TEST(ModuleFile, WideNameIsTheSamePath)
{
    wchar_t wide[MAX_PATH * 4];
    const DWORD count = GetModuleFileNameW(nullptr, wide, MAX_PATH * 4);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(win32::toGbk(QString::fromWCharArray(wide, static_cast<int>(count))).toStdString(), moduleName(nullptr));
}

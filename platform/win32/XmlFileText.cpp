/*
 * Loads an XML file into memory in the shape a recursive, NUL-terminated parser needs, and turns
 * away files that could harm it. The checks run from cheap to costly: existence, file type and
 * size from stat, then the nesting depth of the bytes read. Only a file that passes them all has
 * its line ends converted and its padding added, so text stays empty on every failure.
 */
#include "platform/win32/XmlFileText.h"

#include <cstdio>
#include <sys/stat.h>

namespace win32 {
namespace {

constexpr std::size_t terminatorPadding = 16;   // longer than any multi-byte sequence

// The end of the construct that starts at from: just past its closing marker, or npos.
std::size_t skipPast(const std::string& text, std::size_t from, const char* marker, std::size_t markerLength)
{
    const std::size_t found = text.find(marker, from);
    return found == std::string::npos ? found : found + markerLength;
}

// Past the '>' that closes the tag opened at from, outside quoted values; npos when none.
std::size_t tagEnd(const std::string& text, std::size_t from, bool& selfClosing)
{
    // Holds the quote character that opened the current value, so in <a b="x>'y"/> neither the
    // inner '>' nor the apostrophe ends anything.
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string::npos;
}

} // namespace

bool xmlNestedDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    std::size_t at = 0;
    // An unclosed construct sets at to npos, which is never below the size, so the loop ends
    // there.
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string::npos)
            break;
        if (text.compare(open, 4, "<!--") == 0) {
            at = skipPast(text, open + 4, "-->", 3);
        } else if (text.compare(open, 9, "<![CDATA[") == 0) {
            at = skipPast(text, open + 9, "]]>", 3);
        } else if (open + 1 < text.size() && (text[open + 1] == '?' || text[open + 1] == '!')) {
            at = skipPast(text, open + 2, ">", 1);
        } else if (open + 1 < text.size() && text[open + 1] == '/') {
            --depth;
            at = skipPast(text, open + 2, ">", 1);
        } else {
            bool selfClosing = false;
            at = tagEnd(text, open + 1, selfClosing);
            // With limit 2, <a><b><c> reaches depth 3 and is refused, while <a><b><c/> stays at 2.
            if (!selfClosing && ++depth > limit)
                return true;
        }
    }
    return false;
}

bool readXmlFileText(const std::string& localPath, std::string& text, std::string& error)
{
    text.clear();
    struct stat info;
    if (::stat(localPath.c_str(), &info) != 0) {
        error = "文件不存在";
        return false;
    }
    // A folder opens like a file but has no size that can be read.
    if (!S_ISREG(info.st_mode)) {
        error = "不是文件";
        return false;
    }
    if (info.st_size > xmlSizeLimit) {
        error = "文件过大";
        return false;
    }
    FILE* file = std::fopen(localPath.c_str(), "rb");
    if (!file) {
        error = "文件无法读取";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    const std::size_t read = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), file);
    std::fclose(file);
    // The file may have shrunk since stat, so only the bytes that were really read are kept.
    bytes.resize(read);
    if (xmlNestedDeeperThan(bytes, xmlDepthLimit)) {
        error = "元素嵌套过深";
        return false;
    }
    text.reserve(bytes.size() + terminatorPadding);
    // CR LF and a lone CR both become one LF: "a\r\nb\rc" turns into "a\nb\nc".
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    // These NULs count in text.size(), which is therefore 16 more than the converted text.
    text.append(terminatorPadding, '\0');
    return true;
}

} // namespace win32

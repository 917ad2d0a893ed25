#pragma once

#include <string>

namespace win32 {

// Reads an XML file for TinyXML's Parse through a path that cannot read past the text: a
// regular file of a sane size, line ends made LF as TinyXML's own LoadFile makes them, and
// NUL bytes after the text, so that a file ending inside a multi-byte character stops the
// parser on a terminator. A file nested deeper than xmlDepthLimit elements is refused before
// the recursive parser could run out of stack. False with a reason (for the log) otherwise.
bool readXmlFileText(const std::string& localPath, std::string& text, std::string& error);

constexpr int xmlDepthLimit = 64;               // real site lists and catalogues nest 4 deep
constexpr long long xmlSizeLimit = 16 << 20;    // bytes

// True when the text nests elements deeper than limit (comments, declarations, CDATA and
// quoted attribute values skipped; a broken text may count deeper, never shallower).
bool xmlNestedDeeperThan(const std::string& text, int limit);

} // namespace win32

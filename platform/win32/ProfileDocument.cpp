/*
 * Reads and edits INI-style text in place, as bytes. parse() cuts the buffer into lines that hold
 * offsets and a name, each tagged with the index of the section header it falls under; lookups
 * walk those lines and copy values out of the buffer. Edits go through splice(), which replaces a
 * byte range and parses again, so comments, blank lines and spacing outside that range survive.
 */
#include "platform/win32/ProfileDocument.h"

namespace win32 {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isGbkLead(char c)
{
    // Cast first: where plain char is signed, 0x81 would compare as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// Trims blanks from both ends of [from, to).
void trim(const QByteArray& bytes, int& from, int& to)
{
    while (from < to && isBlank(bytes[from]))
        ++from;
    while (to > from && isBlank(bytes[to - 1]))
        --to;
}

const QByteArray utf8Bom("\xEF\xBB\xBF");

} // namespace

ProfileDocument::ProfileDocument(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    parse();
}

bool ProfileDocument::sameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // A trail byte 0x41 must not match 0x61 as 'A' matches 'a'. A lead byte at the very end
        // has no partner and is compared as a single byte.
        if (isGbkLead(a[i]) && i + 1 < a.size()) {
            // A GBK character compares as its two bytes: its trail byte may look like a letter.
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

void ProfileDocument::parse()
{
    m_lines.clear();
    // The byte order mark is skipped but stays in the buffer; left in the first line, it would
    // hide a '[' there.
    int start = m_bytes.startsWith(utf8Bom) ? utf8Bom.size() : 0;
    // Lines before the first header keep -1, which inSection() rejects, so their keys are not
    // found.
    int section = -1;
    while (start < m_bytes.size()) {
        // A line ends with LF, CR LF or a lone CR, so that a line added after a CR is a line
        // of its own and the value before it keeps its bytes.
        int contentEnd = start;
        while (contentEnd < m_bytes.size() && m_bytes[contentEnd] != '\n' && m_bytes[contentEnd] != '\r')
            ++contentEnd;
        // For "a=1" with CR LF at offset 0, contentEnd is 3 and next is 5. On a last line without
        // an ending the two are equal, which setValue() tests for.
        int next = contentEnd;
        if (next < m_bytes.size() && m_bytes[next] == '\r')
            ++next;
        if (next < m_bytes.size() && m_bytes[next] == '\n')
            ++next;
        Line line = parseLine(start, contentEnd, next);
        // Taken before the push, the size is this header's own index, so a header belongs to its
        // own section.
        if (line.kind == LineKind::Section)
            section = static_cast<int>(m_lines.size());
        line.section = section;
        m_lines.push_back(line);
        start = next;
    }
}

ProfileDocument::Line ProfileDocument::parseLine(int start, int contentEnd, int next) const
{
    Line line;
    line.start = start;
    line.contentEnd = contentEnd;
    line.next = next;
    int from = start;
    int to = contentEnd;
    trim(m_bytes, from, to);
    if (from == to || m_bytes[from] == ';' || m_bytes[from] == '#')
        return line;
    if (m_bytes[from] == '[') {
        int close = m_bytes.indexOf(']', from + 1);
        int nameFrom = from + 1;
        // A header without ']' runs to the end of its line: "[ A ]" and "[A" both give A. indexOf
        // searches the whole buffer, so a bracket on a later line has to be ruled out.
        int nameTo = close < 0 || close > to ? to : close;
        trim(m_bytes, nameFrom, nameTo);
        line.kind = LineKind::Section;
        line.name = m_bytes.mid(nameFrom, nameTo - nameFrom);
        return line;
    }
    const int equals = m_bytes.indexOf('=', from);
    // Likewise, an '=' found beyond this line does not count.
    if (equals < 0 || equals >= to)
        return line;
    int keyFrom = from;
    int keyTo = equals;
    trim(m_bytes, keyFrom, keyTo);
    if (keyFrom == keyTo)
        return line;
    // At offset 0, "k = v" gives valueStart 4 and valueEnd 5; "k =" gives 3 and 3, an empty value.
    int valueFrom = equals + 1;
    int valueTo = to;
    trim(m_bytes, valueFrom, valueTo);
    line.kind = LineKind::Key;
    line.name = m_bytes.mid(keyFrom, keyTo - keyFrom);
    line.valueStart = valueFrom;
    line.valueEnd = valueTo;
    return line;
}

// Compares the header's name, not its index, so a section that appears twice is searched under
// both headers.
bool ProfileDocument::inSection(const Line& line, const QByteArray& section) const
{
    return line.section >= 0 && sameName(m_lines[static_cast<size_t>(line.section)].name, section);
}

// The first match wins: of duplicate keys, the earliest is the one read and changed.
int ProfileDocument::findKey(const QByteArray& section, const QByteArray& key) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Key && inSection(line, section) && sameName(line.name, key))
            return static_cast<int>(i);
    }
    return -1;
}

int ProfileDocument::findSection(const QByteArray& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && sameName(m_lines[i].name, section))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<QByteArray> ProfileDocument::value(const QByteArray& section, const QByteArray& key) const
{
    const int index = findKey(section, key);
    // nullopt means there is no such key; a key with nothing after '=' gives an empty array.
    if (index < 0)
        return std::nullopt;
    const Line& line = m_lines[static_cast<size_t>(index)];
    return m_bytes.mid(line.valueStart, line.valueEnd - line.valueStart);
}

QList<QByteArray> ProfileDocument::sectionNames() const
{
    QList<QByteArray> names;
    for (const Line& line : m_lines) {
        if (line.kind != LineKind::Section)
            continue;
        // Names that differ only in ASCII case count as one section, listed in its first spelling.
        bool seen = false;
        for (const QByteArray& name : names)
            seen = seen || sameName(name, line.name);
        if (!seen)
            names.append(line.name);
    }
    return names;
}

// Unlike sectionNames(), this lists a repeated key each time it occurs.
QList<QByteArray> ProfileDocument::keyNames(const QByteArray& section) const
{
    QList<QByteArray> names;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Key && inSection(line, section))
            names.append(line.name);
    }
    return names;
}

// New lines take the ending of the line they follow (LF, CR LF or CR), else the file's first
// ending; a new file gets CRLF, as the system writes it.
QByteArray ProfileDocument::lineEndingAfter(int lineIndex) const
{
    auto endingOf = [this](const Line& line) -> QByteArray {
        return m_bytes.mid(line.contentEnd, line.next - line.contentEnd);
    };
    if (lineIndex >= 0) {
        QByteArray ending = endingOf(m_lines[static_cast<size_t>(lineIndex)]);
        if (!ending.isEmpty())
            return ending;
    }
    for (const Line& line : m_lines) {
        QByteArray ending = endingOf(line);
        if (!ending.isEmpty())
            return ending;
    }
    return QByteArray("\r\n");
}

// parse() rebuilds m_lines, so a Line reference or index taken before this call must not be used
// after it. The offsets come by value, so callers may pass fields of such a Line.
void ProfileDocument::splice(int from, int to, const QByteArray& with)
{
    m_bytes.replace(from, to - from, with);
    parse();
}

void ProfileDocument::setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const int keyIndex = findKey(section, key);
    if (keyIndex >= 0) {
        const Line& line = m_lines[static_cast<size_t>(keyIndex)];
        // From the value on, up to the line ending: a blank before the value stays.
        const int from = line.valueStart == line.valueEnd ? line.contentEnd : line.valueStart;
        // Setting "new" turns both "k = old" and "k = " into "k = new". Blanks after an old value
        // are replaced with it.
        splice(from, line.contentEnd, value);
        return;
    }
    const QByteArray entry = key + '=' + value;
    const int sectionIndex = findSection(section);
    if (sectionIndex < 0) {
        const int last = static_cast<int>(m_lines.size()) - 1;
        const QByteArray ending = lineEndingAfter(last);
        // An unfinished last line is ended first, or the header would join it: with k=2 for
        // section S, "a=1" becomes "a=1", "[S]" and "k=2", each with CR LF. An empty file needs no
        // lead.
        const bool openLine = last >= 0 && m_lines.back().contentEnd == m_lines.back().next;
        const QByteArray lead = openLine ? ending : QByteArray();
        splice(m_bytes.size(), m_bytes.size(), lead + '[' + section + ']' + ending + entry + ending);
        return;
    }
    // After the section's last line that is not blank, so blank lines before the next
    // section stay where they are.
    int after = sectionIndex;
    // Stops at the next header, whose section index is its own. In a section without entries,
    // after stays on the header.
    for (size_t i = static_cast<size_t>(sectionIndex) + 1; i < m_lines.size() && m_lines[i].section == sectionIndex; ++i) {
        int from = m_lines[i].start;
        int to = m_lines[i].contentEnd;
        trim(m_bytes, from, to);
        if (from < to)
            after = static_cast<int>(i);
    }
    const Line& line = m_lines[static_cast<size_t>(after)];
    const QByteArray ending = lineEndingAfter(after);
    // Here the file ends without a line ending and stays so: "[S]" becomes "[S]", CR LF, "k=2".
    if (line.contentEnd == line.next)
        splice(line.next, line.next, ending + entry);
    else
        splice(line.next, line.next, entry + ending);
}

void ProfileDocument::removeKey(const QByteArray& section, const QByteArray& key)
{
    // Searches afresh after each removal, since the indexes have moved, until no duplicate is
    // left, even under a repeated header.
    for (int index = findKey(section, key); index >= 0; index = findKey(section, key)) {
        const Line& line = m_lines[static_cast<size_t>(index)];
        splice(line.start, line.next, QByteArray());
    }
}

void ProfileDocument::removeSection(const QByteArray& section)
{
    // Each pass cuts one header with all lines up to the next header, comments and blank lines
    // included; a later section of the same name goes in another pass.
    for (int index = findSection(section); index >= 0; index = findSection(section)) {
        size_t end = static_cast<size_t>(index) + 1;
        while (end < m_lines.size() && m_lines[end].section == index)
            ++end;
        const int to = end < m_lines.size() ? m_lines[end].start : m_bytes.size();
        splice(m_lines[static_cast<size_t>(index)].start, to, QByteArray());
    }
}

} // namespace win32

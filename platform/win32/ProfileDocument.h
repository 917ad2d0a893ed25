#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <vector>

namespace win32 {

// The bytes of an INI file with the line structure the profile functions need. Nothing is
// decoded: names and values are local code page bytes, and an edit splices bytes so that
// every line it does not touch stays exactly as it was, line endings included. Section and
// key names compare without regard to ASCII case, trail bytes of GBK characters excepted.
class ProfileDocument
{
public:
    explicit ProfileDocument(QByteArray bytes = QByteArray());

    const QByteArray& bytes() const { return m_bytes; }

    // The value with the blanks around it trimmed; the first occurrence wins.
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;
    QList<QByteArray> sectionNames() const;
    QList<QByteArray> keyNames(const QByteArray& section) const;

    // Replaces the value of the key's line, or adds the line at the end of the section, or
    // adds the section at the end of the file.
    void setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // Removes every line of the key in the section.
    void removeKey(const QByteArray& section, const QByteArray& key);
    // Removes the section's header and every line up to the next section.
    void removeSection(const QByteArray& section);

    static bool sameName(const QByteArray& a, const QByteArray& b);

private:
    enum class LineKind { Other, Section, Key };
    struct Line
    {
        int start = 0;
        int contentEnd = 0;   // before the line ending
        int next = 0;         // start of the next line
        LineKind kind = LineKind::Other;
        QByteArray name;      // section or key name, trimmed
        int valueStart = 0;   // key lines: the value, trimmed
        int valueEnd = 0;
        int section = -1;     // index of the section header the line belongs to
    };

    void parse();
    Line parseLine(int start, int contentEnd, int next) const;
    int findKey(const QByteArray& section, const QByteArray& key) const;
    int findSection(const QByteArray& section) const;
    bool inSection(const Line& line, const QByteArray& section) const;
    QByteArray lineEndingAfter(int lineIndex) const;
    void splice(int from, int to, const QByteArray& with);

    QByteArray m_bytes;
    std::vector<Line> m_lines;
};

} // namespace win32

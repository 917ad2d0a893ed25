#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// A tab-separated reference file: lines starting with '#' and empty lines are skipped, the
// first other line names the columns, every further line is one row (UTF-8).
class TabFile
{
public:
    class Row
    {
    public:
        Row(const TabFile* file, std::vector<std::string> cells, int line)
            : m_file(file), m_cells(std::move(cells)), m_line(line) {}
        std::string text(const std::string& column) const;
        std::int64_t integer(const std::string& column, std::int64_t fallback = 0) const;
        double number(const std::string& column, double fallback = 0) const;
        bool has(const std::string& column) const;
        int line() const { return m_line; }

    private:
        const TabFile* m_file;
        std::vector<std::string> m_cells;
        int m_line;
    };

    // False with a message in error when the file cannot be read or lacks a required column.
    bool load(const std::string& path, const std::vector<std::string>& required, std::string& error);
    const std::vector<Row>& rows() const { return m_rows; }
    int column(const std::string& name) const;   // -1 when absent
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::map<std::string, int> m_columns;
    std::vector<Row> m_rows;
};

} // namespace sim

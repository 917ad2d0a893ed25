/*
 * Reads a tab-separated file into rows and gives their cells by column name. load() maps the
 * header's names to positions and stores the later lines as rows; a Row then looks a name up
 * through its pointer to the TabFile. That object must therefore outlive its rows and stay at the
 * same address. Cells are kept as text and parsed at each request.
 */
#include "TabFile.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    // getline yields no cell after a final tab, so it is added here: the letter a followed by a
    // tab makes two cells, the second empty.
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

} // namespace

bool TabFile::load(const std::string& path, const std::vector<std::string>& required, std::string& error)
{
    m_path = path;
    m_columns.clear();
    m_rows.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    bool header = true;
    while (std::getline(in, line)) {
        // Skipped lines count too, so Row::line() gives the position in the file itself.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = splitTabs(line);
        if (header) {
            // When a name occurs twice, the later column wins.
            for (std::size_t i = 0; i < cells.size(); ++i)
                m_columns[cells[i]] = static_cast<int>(i);
            header = false;
            continue;
        }
        m_rows.emplace_back(this, std::move(cells), number);
    }
    for (const std::string& name : required) {
        if (column(name) < 0) {
            error = path + ": column \"" + name + "\" is missing";
            return false;
        }
    }
    return true;
}

int TabFile::column(const std::string& name) const
{
    auto it = m_columns.find(name);
    return it == m_columns.end() ? -1 : it->second;
}

bool TabFile::Row::has(const std::string& column) const
{
    const int index = m_file->column(column);
    // A row may be shorter than the header; its missing cells count as absent, like empty ones.
    return index >= 0 && index < static_cast<int>(m_cells.size()) && !m_cells[index].empty();
}

std::string TabFile::Row::text(const std::string& column) const
{
    const int index = m_file->column(column);
    if (index < 0 || index >= static_cast<int>(m_cells.size()))
        return std::string();
    return m_cells[index];
}

std::int64_t TabFile::Row::integer(const std::string& column, std::int64_t fallback) const
{
    const std::string value = text(column);
    if (value.empty())
        return fallback;
    std::int64_t parsed = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The whole cell must be a number that fits: 12 parses, while 12x, a leading space or an
    // overflow gives the fallback.
    return result.ec == std::errc() && result.ptr == value.data() + value.size() ? parsed : fallback;
}

double TabFile::Row::number(const std::string& column, double fallback) const
{
    const std::string value = text(column);
    if (value.empty())
        return fallback;
    // from_chars ignores the process locale, which Qt sets from the environment.
    double parsed = 0;
    const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
    return result.ec == std::errc() && result.ptr == value.data() + value.size() ? parsed : fallback;
}

} // namespace sim

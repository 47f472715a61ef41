/*
 * Turns the catalogue's tab-separated files into rows the asset tests can compare with the real
 * assets. ReadTsv does the splitting for all of them, and each typed reader checks the column
 * count before it indexes a row. A file that cannot be opened or a malformed row throws, so a
 * broken catalogue stops the test and is not taken for a short one.
 */
#include "tests/assets/Catalogue.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assets_test {

// The shared test main sets ST_ASSETS_DIR (the committed assets unless the caller points
// elsewhere).
std::string AssetsDir() {
    const char* dir = std::getenv("ST_ASSETS_DIR");
    // The fallback is relative, so it works only when the tests run from the folder that holds
    // "assets".
    return dir != nullptr ? dir : "assets";
}

std::string AssetPath(const std::string& relative) {
    return AssetsDir() + "/" + relative;
}

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream split(line);
        // Empty cells between tabs are kept, but nothing follows a tab at the end of a line:
        // "a\tb\t" gives two cells. A row whose last column is empty therefore fails the column
        // check.
        while (std::getline(split, cell, '\t')) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

namespace {

void ExpectColumns(const std::vector<std::string>& row, size_t n, const std::string& file) {
    if (row.size() != n) {
        throw std::runtime_error(file + ": row with " + std::to_string(row.size()) +
                                 " columns, want " + std::to_string(n) + ": " +
                                 (row.empty() ? "" : row[0]));
    }
}

}  // namespace

std::vector<FrameRow> ReadFrames() {
    std::vector<FrameRow> frames;
    for (const auto& r : ReadTsv(AssetPath("frames.tsv"))) {
        ExpectColumns(r, 10, "frames.tsv");
        FrameRow f;
        f.kind = r[0];
        f.file = r[1];
        f.name = r[2];
        // std::stoi throws when a cell does not start with a number, so such a row stops the
        // reading.
        f.x = std::stoi(r[3]);
        f.y = std::stoi(r[4]);
        f.w = std::stoi(r[5]);
        f.h = std::stoi(r[6]);
        f.check = r[7];
        f.shares = r[8];
        f.use = r[9];
        frames.push_back(f);
    }
    return frames;
}

std::vector<SoundRow> ReadSounds() {
    std::vector<SoundRow> sounds;
    for (const auto& r : ReadTsv(AssetPath("sounds.tsv"))) {
        ExpectColumns(r, 6, "sounds.tsv");
        sounds.push_back({r[0], r[1], std::stod(r[2]), std::stod(r[3]), r[4] == "1", r[5]});
    }
    return sounds;
}

std::vector<TextRow> ReadTexts() {
    std::vector<TextRow> texts;
    for (const auto& r : ReadTsv(AssetPath("texts.tsv"))) {
        ExpectColumns(r, 3, "texts.tsv");
        texts.push_back({r[0], r[1], r[2]});
    }
    return texts;
}

std::map<std::string, std::string> ReadStringTable(const std::string& path,
                                                   std::vector<std::string>* duplicates) {
    std::map<std::string, std::string> table;
    for (const auto& r : ReadTsv(path)) {
        // A key with an empty text also ends up here, because it splits into a single cell.
        if (r.size() != 2) {
            throw std::runtime_error(path +
                                     ": line without exactly one TAB: " + (r.empty() ? "" : r[0]));
        }
        std::string text;
        for (size_t i = 0; i < r[1].size(); ++i) {
            char c = r[1][i];
            // A backslash takes the next character with it: "\\n" and "\\t" become control
            // characters, and any other character stands for itself. A lone backslash at the end
            // is kept.
            if (c == '\\' && i + 1 < r[1].size()) {
                char e = r[1][++i];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                text += c;
            }
        }
        // emplace does not overwrite, so the first text of a repeated key stays in the table. A
        // null duplicates pointer means the caller does not want the report.
        if (!table.emplace(r[0], text).second && duplicates != nullptr) {
            duplicates->push_back(r[0]);
        }
    }
    return table;
}

std::string Placeholders(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 >= format.size()) {
            out += "%?";
            break;
        }
        // Steps over the character after the '%', so "%%d" is a percent sign and a plain d, not a
        // placeholder. "%5d" gives "%?", since only the character right after the '%' counts.
        char c = format[++i];
        if (c == '%') {
            continue;
        }
        out += (c == 'd' || c == 's') ? std::string("%") + c : std::string("%?");
    }
    return out;
}

}  // namespace assets_test

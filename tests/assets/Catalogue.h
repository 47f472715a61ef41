#pragma once

#include <map>
#include <string>
#include <vector>

// Reading the asset catalogue and the string tables, for the asset tests.
namespace assets_test {

// The assets folder (ST_ASSETS_DIR, set by the test runner).
std::string AssetsDir();
std::string AssetPath(const std::string& relative);

// One row of frames.tsv: kind is "sheet", "picture" or "frame".
struct FrameRow {
    std::string kind, file, name;
    int x = 0, y = 0, w = 0, h = 0;
    std::string check, shares, use;
};

struct SoundRow {
    std::string name, file;
    double minSeconds = 0, maxSeconds = 0;
    bool loop = false;
    std::string use;
};

struct TextRow {
    std::string key, placeholders, use;
};

// Tab-separated rows of a file, comment lines ("#...") and empty lines skipped.
std::vector<std::vector<std::string>> ReadTsv(const std::string& path);

std::vector<FrameRow> ReadFrames();
std::vector<SoundRow> ReadSounds();
std::vector<TextRow> ReadTexts();

// A string table (key TAB text, "\n", "\t" and "\\" escapes undone). Duplicate keys are
// reported in duplicates.
std::map<std::string, std::string> ReadStringTable(const std::string& path,
                                                   std::vector<std::string>* duplicates);

// The %d and %s placeholders of a format text in order ("%%" is a literal percent sign),
// e.g. "%s & %d" -> "%s%d". A '%' followed by anything else is returned as "%?".
std::string Placeholders(const std::string& format);

}  // namespace assets_test

#pragma once

#include <map>
#include <string>

namespace CLI {
class App;
}

// How the desktop host is set up; every folder left empty takes its XDG default.
struct DesktopHostOptions {
    std::string language;   // "en" or "ja"; empty: from the locale (LC_ALL, LC_MESSAGES, LANG)
    bool online = true;     // the answer to the connection query
    std::string assetsDir;  // holds strings/<language>.txt
    std::string dataDir;    // writable folder (the save file): $XDG_DATA_HOME/scallop-toss
    std::string cacheDir;   // downloads: $XDG_CACHE_HOME/scallop-toss
    std::string backupDir;  // the save file's kept copy: <dataDir>/backup
    std::string buildVersion = "1.0";
    std::string opener = "xdg-open";              // program that opens URLs and store links
    bool waitForOpener = false;                   // wait for the opener to end (tests)
    std::map<std::string, std::string> settings;  // GetSetting answers by key
};

// Adds --lang, --offline, --data-dir, --cache-dir, --backup-dir and --set KEY=VALUE to a command
// line.
void AddDesktopHostOptions(CLI::App& app, DesktopHostOptions& options);

// "ja" when the first set locale variable names Japanese, else "en". Pass the variables' values
// (null when unset) in the order LC_ALL, LC_MESSAGES, LANG.
std::string LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string XdgHome(const char* variable, const char* homeFallback);

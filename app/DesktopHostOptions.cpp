/*
 * Binds the desktop host's command-line flags to a DesktopHostOptions and works out defaults from
 * the environment. The flags write straight into the caller's struct while CLI11 parses, so that
 * struct must outlive the parse. The two lookup functions take no part in parsing: one settles on
 * a language, the other builds a base folder path.
 */
#include "app/DesktopHostOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

void AddDesktopHostOptions(CLI::App& app, DesktopHostOptions& options) {
    app.add_option("--lang", options.language, "Language of the texts (default: from the locale)")
        ->check(CLI::IsMember({"en", "ja"}));
    // A callback flag: "--offline=A" is refused in words (a counting flag's parse threw past
    // the command line's error handling and aborted the runner).
    app.add_flag_callback(
        "--offline", [&options] { options.online = false; },
        "Answer the connection query with offline");
    app.add_option("--data-dir", options.dataDir, "Writable folder (default: XDG data home)");
    app.add_option("--cache-dir", options.cacheDir, "Download folder (default: XDG cache home)");
    app.add_option("--backup-dir", options.backupDir, "Folder of the save file's kept copy");
    app.add_option_function<std::vector<std::string>>(
           "--set",
           [&options](const std::vector<std::string>& pairs) {
               for (const std::string& pair : pairs) {
                   // Only the first '=' splits: "a=b=c" stores "b=c" under "a". "a=" stores an
                   // empty value, "=b" is refused.
                   const std::size_t eq = pair.find('=');
                   if (eq == std::string::npos || eq == 0) {
                       throw CLI::ValidationError("--set", "expected KEY=VALUE: " + pair);
                   }
                   // A key given twice keeps its last value.
                   options.settings[pair.substr(0, eq)] = pair.substr(eq + 1);
               }
           },
           "A setting answered to the game, KEY=VALUE (e.g. GameServerHost=10.0.0.5)")
        ->take_all();
}

std::string LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && value[0] != '\0') {
            // A prefix test, so "ja_JP.UTF-8" gives "ja". The first non-empty value decides alone:
            // "C" before "ja_JP" gives "en".
            return std::string(value).rfind("ja", 0) == 0 ? "ja" : "en";
        }
    }
    return "en";
}

std::string XdgHome(const char* variable, const char* homeFallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] != '\0' ? home : "/tmp") + "/" + homeFallback;
}

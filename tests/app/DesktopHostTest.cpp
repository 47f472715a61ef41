/*
 * Exercises the desktop host against real files, mostly through the Native* calls the game itself
 * uses. A fixture test gets its own temporary folder with two small strings files, builds options
 * that point into it, and constructs a DesktopHost. Where the Native* calls are tested, prepare()
 * comes first, to make the folders and load the texts, and a ScopedHost then routes those calls to
 * the host while it is in scope. Results are read back from the files on disk, an output stream or
 * lambdas set on the host. The locale, XDG and command-line helpers are tested without the
 * fixture.
 */
#include "app/DesktopHost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Native.h"
#include "tests/support/RecordingHost.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so tests that
// care about the difference also ask fs::exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces existing content. The temporary stream closes at the end of its statement, so the bytes
// can be read as soon as this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Owns one temporary folder per test; everything the fixture's options name lies under it, so
// tests do not see each other's saves or copies.
class AppDesktopHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/st-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Each line is a key, a tab and a value. The greeting holds a backslash and an n, which
        // the host must turn into a line break. AdInfoHost is here for the settings test.
        WriteFile(root_ / "assets/strings/en.txt",
                  "AppNo\t12\nlangCode\t1\ngreeting\tHello\\nthere\nAdInfoHost\tads.test:81\n");
        WriteFile(root_ / "assets/strings/ja.txt", "AppNo\t12\ngreeting\tこんにちは\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Leaves backupDir unset, so tests using these options as they are get the host's default, the
    // folder "backup" inside the data folder.
    DesktopHostOptions options(const std::string& language = "en") {
        DesktopHostOptions o;
        o.language = language;
        o.assetsDir = (root_ / "assets").string();
        o.dataDir = (root_ / "data").string();
        o.cacheDir = (root_ / "cache").string();
        // The link test reads what the opener wrote right after the call, so the opener has to be
        // finished by then.
        o.waitForOpener = true;
        return o;
    }

    fs::path root_;
};

TEST_F(AppDesktopHost, AnswersTextsOfTheChosenLanguage) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        DesktopHost host(options(language));
        std::string error;
        ASSERT_TRUE(host.prepare(&error)) << error;
        ScopedHost scope(&host);
        // The starting value shows whether the call wrote anything: the return value is true even
        // for a key that is not there.
        std::string text = "kept";
        EXPECT_TRUE(NativeLocalizedString("missingKey", text));
        EXPECT_EQ(text, "kept");  // a missing key answers null
        NativeLocalizedString("greeting", text);
        EXPECT_EQ(text, std::string(language) == "ja" ? "こんにちは" : "Hello\nthere");
        NativeLocalizedString("langCode", text);
        // ja.txt has no langCode line, yet the answer must be "0". An unanswered key would have
        // left the greeting in text.
        EXPECT_EQ(text, std::string(language) == "ja" ? "0" : "1");
    }
}

TEST_F(AppDesktopHost, MissingStringsFileFailsPreparation) {
    fs::remove(root_ / "assets/strings/en.txt");
    DesktopHost host(options("en"));
    std::string error;
    EXPECT_FALSE(host.prepare(&error));
    EXPECT_NE(error.find("strings/en.txt"), std::string::npos);
}

// A folder that cannot be made or written is found at start and named with the reason; the game
// still starts. Tests run as root, so the unwritable places are ones root cannot write either.
TEST_F(AppDesktopHost, FoldersThatCannotBeWrittenAreNamedAndTheGameStillStarts) {
    WriteFile(root_ / "in-the-way", "a file where a folder should be");
    const struct {
        const char* name;
        std::string data, cache, backup;
        // Compared as prefixes, so a case can stop before the system's reason where that wording
        // may differ.
        std::vector<std::string> lines;  // the start of each problem's line, in folder order
    } cases[] = {
        {"all writable",
         (root_ / "data").string(),
         (root_ / "cache").string(),
         (root_ / "data/backup").string(),
         {}},
        {"a file where the data folder should be",
         (root_ / "in-the-way").string(),
         (root_ / "cache").string(),
         (root_ / "backup").string(),
         {"cannot create the data folder " + (root_ / "in-the-way").string() +
          ": Not a directory: the game is not saved"}},
        {"folders that cannot be made or written",
         (root_ / "data").string(),
         "/proc/st-cache",
         "/proc",
         {"cannot create the cache folder /proc/st-cache: ",
          "cannot write the backup folder /proc: "}},
    };
    // The cases share root_, so folders made by one are still there for the next. Only the paths a
    // case names as blocked may add a problem.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopHostOptions o = options();
        o.dataDir = c.data;
        o.cacheDir = c.cache;
        o.backupDir = c.backup;
        DesktopHost host(o);
        std::string error;
        ASSERT_TRUE(host.prepare(&error)) << error;
        // Fatal on purpose: the loop below indexes folderProblems() by the expected count.
        ASSERT_EQ(host.folderProblems().size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            // rfind with position 0 can match only at the start, so a result of 0 means the line
            // begins with the expected text.
            EXPECT_EQ(host.folderProblems()[i].line.rfind(c.lines[i], 0), 0u)
                << host.folderProblems()[i].line;
        }
        // The probe leaves nothing behind.
        for (const std::string& folder : {host.dataDir(), host.cacheDir(), host.backupDir()}) {
            std::error_code ec;
            // In the second case the data folder is a plain file. With the error code the iterator
            // is then simply at its end, where the other overload would throw.
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                EXPECT_EQ(entry.path().filename().string().rfind(".write-check", 0),
                          std::string::npos)
                    << entry.path();
            }
        }
    }
}

// The order is all, messages, lang. An empty value counts as unset, so {"", "ja_JP", "en_US"}
// gives ja, while "C" is a set value and gives en although lang is Japanese. Languages other than
// ja, such as fr_FR, fall back to en.
TEST(AppDesktopHostLocale, LanguageFollowsTheFirstSetLocaleVariable) {
    struct Row {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Row rows[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "ja"}, {nullptr, nullptr, "en_GB.UTF-8", "en"},
        {"C", nullptr, "ja_JP.UTF-8", "en"},     {"", "ja_JP", "en_US", "ja"},
        {nullptr, nullptr, nullptr, "en"},       {nullptr, nullptr, "fr_FR", "en"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LanguageFromLocale(row.all, row.messages, row.lang), row.expected)
            << (row.lang ? row.lang : "(unset)");
    }
}

TEST_F(AppDesktopHost, FoldersFollowXdgAndAreCreated) {
    const std::string data = (root_ / "xdg-data").string();
    const std::string cache = (root_ / "xdg-cache").string();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    DesktopHostOptions o = options();
    // Empty folders make the host choose its own, which is where the XDG variables come in.
    o.dataDir.clear();
    o.cacheDir.clear();
    DesktopHost host(o);
    // Unset before prepare(), so the test passes only if the constructor has already resolved the
    // paths. It also keeps the values from later tests in this process.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(host.prepare());
    EXPECT_EQ(host.dataDir(), data + "/scallop-toss");
    EXPECT_EQ(host.cacheDir(), cache + "/scallop-toss");
    EXPECT_EQ(host.backupDir(), data + "/scallop-toss/backup");
    for (const std::string& folder : {host.dataDir(), host.cacheDir(), host.backupDir()}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    ScopedHost scope(&host);
    std::string path;
    EXPECT_TRUE(NativeGetCachesPath(path));
    EXPECT_EQ(path, host.cacheDir());
}

TEST(AppDesktopHostXdg, RelativeXdgValuesAreIgnored) {
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    // Mirrors the expected fallback: the home folder, or /tmp when HOME is not set.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    EXPECT_EQ(XdgHome("XDG_CACHE_HOME", ".cache"), home + "/.cache");
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(AppDesktopHost, SaveFileIsCopiedToTheBackupAndBack) {
    DesktopHost host(options());
    ASSERT_TRUE(host.prepare());
    ScopedHost scope(&host);
    const fs::path store = root_ / "data/UserDefault.xml";
    const fs::path backup = fs::path(host.backupDir()) / "UserDefault.xml";
    // The explicit length keeps the bytes after the embedded NUL: 7 for the tag, 1 NUL, 6 letters
    // and 1 byte 0xff make 15. A copy that treated the save as text would lose some of them.
    const std::string saved = std::string("<?xml?>\0binary\xff", 15);
    WriteFile(store, saved);

    NativeCopySaveDataToSDCard(store.string(), "UserDefault.xml");
    EXPECT_EQ(ReadFile(backup), saved);

    // The live file is never replaced by its copy.
    WriteFile(store, "newer");
    EXPECT_FALSE(NativeCopySaveDataFromSDCard(store.string(), "UserDefault.xml"));
    EXPECT_EQ(ReadFile(store), "newer");

    // A lost store file comes back from the copy.
    fs::remove(store);
    EXPECT_TRUE(NativeCopySaveDataFromSDCard(store.string(), "UserDefault.xml"));
    EXPECT_EQ(ReadFile(store), saved);

    // No copy: nothing to bring back.
    fs::remove(store);
    fs::remove(backup);
    EXPECT_FALSE(NativeCopySaveDataFromSDCard(store.string(), "UserDefault.xml"));
    EXPECT_FALSE(fs::exists(store));
}

// Relative folders are resolved against the working directory at construction. A later change of
// directory must not move the saves, so the old directory is restored before the paths are
// compared.
TEST_F(AppDesktopHost, RelativeFoldersBecomeAbsolute) {
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    DesktopHostOptions o = options();
    o.dataDir = "data";
    o.cacheDir = "./cache/";
    // The folder "kept" does not exist, so the ".." has to be resolved in the path text alone.
    o.backupDir = "kept/../backup";
    DesktopHost host(o);
    fs::current_path(before);
    EXPECT_EQ(host.dataDir(), (root_ / "data").string());
    EXPECT_EQ(host.cacheDir(), (root_ / "cache/").string());
    EXPECT_EQ(host.backupDir(), (root_ / "backup").string());
    std::string cache;
    host.GetCachesPath(cache);
    EXPECT_EQ(cache, host.cacheDir());
}

TEST_F(AppDesktopHost, CopiesLeaveNoTemporaryFilesAndStaleOnesAreRemoved) {
    DesktopHostOptions o = options();
    o.backupDir = (root_ / "backup").string();
    // Left by killed copies of earlier builds, next to files that are not theirs.
    WriteFile(root_ / "backup/UserDefault.xml.tmp4242", "partial");
    WriteFile(root_ / "backup/UserDefault.xml.tmp", "partial");
    WriteFile(root_ / "backup/notes.tmp", "mine");
    WriteFile(root_ / "backup/UserDefault.xml.tmp12x", "mine");
    DesktopHost host(o);
    ASSERT_TRUE(host.prepare());
    ScopedHost scope(&host);
    // Only the full save name followed by .tmp and nothing but digits counts as a stale copy;
    // "tmp12x" ends in a letter and stays.
    EXPECT_FALSE(fs::exists(root_ / "backup/UserDefault.xml.tmp4242"));
    EXPECT_TRUE(fs::exists(root_ / "backup/notes.tmp"));
    EXPECT_TRUE(fs::exists(root_ / "backup/UserDefault.xml.tmp12x"));

    const fs::path store = root_ / "data/UserDefault.xml";
    for (int i = 0; i < 3; ++i) {
        WriteFile(store, "save " + std::to_string(i));
        NativeCopySaveDataToSDCard(store.string(), "UserDefault.xml");
    }
    EXPECT_EQ(ReadFile(root_ / "backup/UserDefault.xml"), "save 2");
    // The fixed temporary name of the copy is gone once a copy has finished.
    EXPECT_FALSE(fs::exists(root_ / "backup/UserDefault.xml.tmp"));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root_ / "backup")) {
        (void)entry;
        ++files;
    }
    // The copy itself, notes.tmp and UserDefault.xml.tmp12x.
    EXPECT_EQ(files, 3u);
}

TEST_F(AppDesktopHost, CopyNamesCannotLeaveTheBackupFolder) {
    DesktopHost host(options());
    ASSERT_TRUE(host.prepare());
    ScopedHost scope(&host);
    const fs::path store = root_ / "data/UserDefault.xml";
    WriteFile(store, "data");
    WriteFile(root_ / "outside.xml", "outside");
    // From data/backup the first name would lead to root_/outside.xml. The others are the parent
    // folder, no name at all, and a path with a subfolder.
    for (const char* name : {"../../outside.xml", "..", "", "a/b"}) {
        NativeCopySaveDataToSDCard(store.string(), name);
        // With the store file present the copy back is refused anyway, so it is removed to make
        // the name the only reason for the false.
        fs::remove(store);
        EXPECT_FALSE(NativeCopySaveDataFromSDCard(store.string(), name)) << name;
        WriteFile(store, "data");
    }
    EXPECT_EQ(ReadFile(root_ / "outside.xml"), "outside");
    EXPECT_TRUE(fs::is_empty(host.backupDir()));
}

TEST_F(AppDesktopHost, LinksGoToTheOpenerAsOneArgumentWithoutAShell) {
    // The opener records its arguments, one a line.
    const fs::path record = root_ / "opened.txt";
    const fs::path opener = root_ / "opener.sh";
    // Each argument gets its own line, so a link split into several arguments would show up as
    // extra lines. Appending keeps the records of earlier calls.
    WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                          record.string() + "'; done\n");
    fs::permissions(opener, fs::perms::owner_all);
    DesktopHostOptions o = options();
    o.opener = opener.string();
    DesktopHost host(o);
    ASSERT_TRUE(host.prepare());
    ScopedHost scope(&host);

    const fs::path marker = root_ / "pwned";
    // Run through a shell, this would create the marker file and expand the id commands. It must
    // arrive in the record unchanged.
    const std::string tricky = "https://x.test/a?b=1;touch " + marker.string() + "&c=$(id)`id`";
    NativeOpenURL(tricky);
    NativeOpenURL("HTTP://plain.test/");
    // Other schemes, something that reads as an option, a line break inside the link, and http
    // without a host: none may start the opener.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-h",
                                "http://x.test/\nsecond", "market://details?id=x", "http://"}) {
        NativeOpenURL(refused);
    }
    // Comparing the whole record also proves that the refused links left no line, and that an
    // upper-case scheme is accepted as written.
    EXPECT_EQ(ReadFile(record), tricky + "\nHTTP://plain.test/\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(AppDesktopHost, ShareQuitConnectionAndSettings) {
    std::ostringstream out;
    DesktopHostOptions o = options();
    o.settings["GameServerHost"] = "10.0.0.9";
    DesktopHost host(o, out);
    ASSERT_TRUE(host.prepare());
    ScopedHost scope(&host);

    NativeSendShareText("I scored 300!", "https://x.test/app");
    EXPECT_EQ(out.str(), "Share: I scored 300! https://x.test/app\n");

    int quits = 0;
    host.quit = [&] { ++quits; };
    // Of the three requests only the last, where askQuit answers true, may call quit, hence the
    // count of 1.
    NativeShowQuitMessageBox();  // no way to ask: no quit
    host.askQuit = [] { return false; };
    NativeShowQuitMessageBox();
    host.askQuit = [] { return true; };
    NativeShowQuitMessageBox();
    EXPECT_EQ(quits, 1);

    EXPECT_TRUE(NativeIsInternetConnection());
    host.setOnline(false);
    EXPECT_FALSE(NativeIsInternetConnection());
    EXPECT_FALSE(NativeIsInstalledApp("otterrun"));

    // Options first, then the strings file, then the built-in default.
    EXPECT_EQ(NativeGetSetting(setting::kGameServerHost), "10.0.0.9");
    EXPECT_EQ(NativeGetSetting(setting::kAdInfoHost), "ads.test:81");
    EXPECT_EQ(NativeGetSetting(setting::kAppInfoHost), "127.0.0.1:10080");
    // A setting can still be changed on a running host, and the next read sees it.
    host.setSetting(setting::kGameServerPort, "20002");
    EXPECT_EQ(NativeGetSetting(setting::kGameServerPort), "20002");
}

TEST_F(AppDesktopHost, SoundRequestsGoToTheHooksOrReportMissing) {
    DesktopHost host(options());
    ASSERT_TRUE(host.prepare());
    // Asked on the host directly, because its return value tells that no playEffect hook is set
    // yet.
    EXPECT_FALSE(host.PlayEffectAsync(0, "se01.ogg"));
    std::vector<std::string> played;
    host.playEffect = [&](bool loop, const std::string& file) {
        played.push_back(file + (loop ? " loop" : ""));
    };
    host.playMusic = [&](const std::string& file) { played.push_back("music " + file); };
    host.loadAndPauseMusic = [&](const std::string& file) { played.push_back("paused " + file); };
    ScopedHost scope(&host);
    NativePlayEffectAsync(true, "se01.ogg");
    NativePlayBackgroundMusicAsync("bgm1.ogg");
    NativeLoadAndPauseBackgroundMusicAsync("bgm1.ogg");
    EXPECT_EQ(played,
              (std::vector<std::string>{"se01.ogg loop", "music bgm1.ogg", "paused bgm1.ogg"}));
}

TEST(AppDesktopHostOptions, CommandLineSetsTheOptions) {
    CLI::App app;
    DesktopHostOptions options;
    AddDesktopHostOptions(app, options);
    app.parse("--lang ja --offline --set GameServerHost=h.test --set AdInfoHost=a.test:8080",
              false);
    EXPECT_EQ(options.language, "ja");
    EXPECT_FALSE(options.online);
    EXPECT_EQ(options.settings.at("GameServerHost"), "h.test");
    EXPECT_EQ(options.settings.at("AdInfoHost"), "a.test:8080");

    CLI::App bad;
    DesktopHostOptions badOptions;
    AddDesktopHostOptions(bad, badOptions);
    EXPECT_THROW(bad.parse("--lang fr", false), CLI::ValidationError);

    // Malformed lines are refused as command-line errors (which the runner prints), never with
    // another exception that would abort it.
    for (const char* line : {"--lang fr", "--offline=A", "--set =v", "--set kv"}) {
        CLI::App refusing;
        DesktopHostOptions refused;
        AddDesktopHostOptions(refusing, refused);
        EXPECT_THROW(refusing.parse(line, false), CLI::ParseError) << line;
    }
    // The flag is the inverse of the option: --offline=false must leave online true. Each line
    // gets a fresh parser and fresh options, so no result carries over.
    for (const auto& [line, online] :
         {std::pair{"--offline=true", false}, {"--offline=false", true}}) {
        CLI::App flags;
        DesktopHostOptions set;
        AddDesktopHostOptions(flags, set);
        flags.parse(line, false);
        EXPECT_EQ(set.online, online) << line;
    }
}

}  // namespace

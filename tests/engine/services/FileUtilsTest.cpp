/*
 * Exercises path lookup, whole-file reads, existence checks and folder creation of the shared
 * FileUtils against real files in temporary folders. The tests reach the instance through fu(),
 * and TearDown destroys it, so search paths and a writable path set by one test are gone before
 * the next. Two tests change process-wide state, the working folder and XDG_DATA_HOME, and put it
 * back before they end.
 */
#include "engine/services/FileUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "tests/support/TempFolder.h"

namespace {

using engine::FileUtils;
using testing_support::TempFolder;

class EngineServicesFileUtils : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::destroyInstance(); }
    FileUtils& fu() { return *FileUtils::getInstance(); }
};

TEST_F(EngineServicesFileUtils, SearchPathsResolveInOrderAndAbsolutePassesThrough) {
    TempFolder first, second;
    second.writeFile("a.png", "second-a");
    std::string firstB = first.writeFile("sub/b.png", "first-b");
    second.writeFile("sub/b.png", "second-b");
    // path() ends in a slash, so cutting the last character registers the folder without one; the
    // lookup must still join with a single slash.
    std::string secondDirNoSlash = second.path().substr(0, second.path().size() - 1);

    fu().addSearchPath(first.path());
    fu().addSearchPath(secondDirNoSlash);
    EXPECT_EQ(fu().fullPathForFilename("a.png"), second.path() + "a.png");
    EXPECT_EQ(fu().fullPathForFilename("sub/b.png"), firstB);
    EXPECT_EQ(fu().fullPathForFilename("missing.png"), "");
    EXPECT_EQ(fu().fullPathForFilename(""), "");
    // A folder of that name is not a file.
    EXPECT_EQ(fu().fullPathForFilename("sub"), "");
    EXPECT_EQ(fu().fullPathForFilename("/abs/elsewhere.png"), "/abs/elsewhere.png");

    // This folder is already on the list, behind the first one. Added at the front, its copy of
    // sub/b.png must now win.
    fu().addSearchPath(second.path(), /*front=*/true);
    EXPECT_EQ(fu().getFileData("sub/b.png"), "second-b");
}

TEST_F(EngineServicesFileUtils, RelativeSearchFolderGivesPathsThatReadBack) {
    TempFolder dir;
    dir.writeFile("pics/a.png", "relative-a");
    // With a null buffer getcwd allocates the string itself, hence the std::free below.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    fu().addSearchPath("pics");
    const std::string full = fu().fullPathForFilename("a.png");
    EXPECT_EQ(full, dir.path() + "pics/a.png");
    EXPECT_EQ(fu().getFileData(full), "relative-a");
    EXPECT_EQ(fu().getFileData("a.png"), "relative-a");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    // The working folder is restored by now, so "pics" taken relative to it would no longer lead
    // to the file.
    EXPECT_EQ(fu().getFileData("a.png"), "relative-a") << "the folder stays the one named";
}

TEST_F(EngineServicesFileUtils, WholeFileReadsAndExistence) {
    TempFolder dir;
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    std::string bytes("\x00\x01\xff binary\n", 11);
    std::string path = dir.writeFile("data.bin", bytes);
    std::string empty = dir.writeFile("empty.txt", "");
    fu().addSearchPath(dir.path());

    struct Case {
        std::string name;
        bool found;
        std::string data;
    } cases[] = {
        {"data.bin", true, bytes},
        {path, true, bytes},
        {empty, true, ""},
        {"nope.bin", false, ""},
        {dir.path() + "nope", false, ""},
        {dir.path(), false, ""},  // a folder is not a file
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool found = !c.found;
        EXPECT_EQ(fu().getFileData(c.name, &found), c.data) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(fu().isFileExist(c.name), c.found) << c.name;
    }
}

TEST_F(EngineServicesFileUtils, WritablePathEndsWithSlashAndFoldersAreCreated) {
    TempFolder dir;
    fu().setWritablePath(dir.path() + "deep/er");
    EXPECT_EQ(fu().getWritablePath(), dir.path() + "deep/er/");
    EXPECT_TRUE(fu().isDirectoryExist(dir.path() + "deep/er"));

    EXPECT_TRUE(fu().createDirectory(dir.path() + "x/y/z"));
    EXPECT_TRUE(fu().createDirectory(dir.path() + "x/y/z/"));  // existing is fine
    std::string file = dir.writeFile("x/file", "1");
    EXPECT_FALSE(fu().createDirectory(file + "/under-a-file"));
    EXPECT_TRUE(fu().removeFile(file));
    EXPECT_FALSE(fu().isFileExist(file));

    fu().setWritablePath("");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", (dir.path() + "xdg").c_str(), 1);
    EXPECT_EQ(fu().getWritablePath(), dir.path() + "xdg/scallop-toss/");
    EXPECT_TRUE(fu().isDirectoryExist(dir.path() + "xdg/scallop-toss"));
    if (oldXdg) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace

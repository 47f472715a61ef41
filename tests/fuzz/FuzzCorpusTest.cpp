/*
 * Feeds the stored fuzz inputs to the fuzz bodies as an ordinary test. A table pairs each corpus
 * folder with its body; Replay hands over the folder's files one by one and returns how many there
 * were. The bodies return nothing, so the count is the only value checked.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/app/AppFuzzBodies.h"
#include "fuzz/graphics/GraphicsFuzzBodies.h"
#include "fuzz/promo/PromoFuzzBodies.h"
#include "fuzz/savedata/SavedataFuzzBodies.h"
#include "fuzz/server/ServerFuzzBodies.h"
#include "fuzz/shell/ShellFuzzBodies.h"

namespace {

using Body = void (*)(const uint8_t*, size_t);

// Every file of fuzz/<area>/corpus/<target> through the target's body; a fault aborts the test.
size_t Replay(const std::string& area, const std::string& target, Body body) {
    size_t inputs = 0;
    const std::filesystem::path folder =
        std::filesystem::path(ST_FUZZ_DIR) / area / "corpus" / target;
    // A missing folder makes the iterator throw, so a mistyped area or target cannot pass
    // unnoticed.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // An empty file gives size 0 and possibly a null pointer, which a body must accept.
        body(bytes.data(), bytes.size());
        ++inputs;
    }
    return inputs;
}

TEST(FuzzCorpus, Replay) {
    const struct {
        const char* area;
        const char* target;
        Body body;
    } targets[] = {
        {"savedata", "store_xml", FuzzStoreXml},
        {"savedata", "stored_forms", FuzzStoredForms},
        {"savedata", "record_lists", FuzzRecordLists},
        {"shell", "format_text", FuzzFormatText},
        {"shell", "utf16_texts", FuzzUtf16Texts},
        {"app", "string_table", FuzzStringTable},
        {"app", "runner_options", FuzzRunnerOptions},
        {"promo", "ad_settings", FuzzAdSettings},
        {"promo", "app_lists", FuzzAppLists},
        {"server", "server_requests", FuzzServerRequests},
        {"server", "http_lookup", FuzzHttpFileLookup},
        {"graphics", "png_decode", FuzzPngDecode},
    };
    for (const auto& t : targets) {
        // Without this check an empty folder would pass with nothing run.
        EXPECT_GT(Replay(t.area, t.target, t.body), 0u) << t.area << "/" << t.target;
    }
}

}  // namespace

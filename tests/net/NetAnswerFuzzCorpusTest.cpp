#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "fuzz/net/AnswerFuzzBody.h"

namespace {

// The committed seeds of the socket manager's answer fuzzer, through its body on every build.
TEST(NetFuzzCorpus, AnswersReplay) {
    size_t seeds = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(NET_FUZZ_CORPUS_DIR) + "/answers")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        FuzzSocketAnswers(input.data(), input.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
    engine::Director::reset();
}

}  // namespace

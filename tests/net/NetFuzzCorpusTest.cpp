/*
 * Replays stored fuzz inputs through the frame and packet fuzz bodies; a replay passes if the
 * bodies return normally.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/net/FuzzBodies.h"

namespace {

// Reads in binary mode so that no byte is translated. A missing directory throws and fails the
// test.
std::vector<std::vector<uint8_t>> Corpus(const std::string& name) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(NET_FUZZ_CORPUS_DIR) + "/" + name)) {
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// The committed seeds run through the fuzz bodies on every build, fuzzer or not.
TEST(NetFuzzCorpus, FramesReplay) {
    const auto corpus = Corpus("frames");
    // Without this check an empty directory would let the loop pass having tested nothing.
    ASSERT_FALSE(corpus.empty());
    for (const auto& input : corpus) {
        FuzzFrameReassembly(input.data(), input.size());
    }
}

TEST(NetFuzzCorpus, PacketsReplay) {
    const auto corpus = Corpus("packets");
    ASSERT_FALSE(corpus.empty());
    for (const auto& input : corpus) {
        FuzzPacketParsers(input.data(), input.size());
    }
}

}  // namespace

// MD5 of the record's own code against OpenSSL's MD5(), and CRC-32 (net) against zlib's crc32,
// in one run over the sizes the game hashes: 16 and 64 bytes (store names and checks), 347 (a
// ranking answer) and 4096. Compare the "bytes_per_second" of each pair of rows.
#include <openssl/md5.h>
#include <zlib.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "net/Crc32.h"
#include "savedata/CGetMD5.h"

namespace {

std::vector<unsigned char> Message(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    return bytes;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : {16, 64, 347, 4096}) {
        b->Arg(size);
    }
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_MD5_Own(benchmark::State& state) {
    const auto message = Message(size_t(state.range(0)));
    uint8_t digest[16];
    for (auto _ : state) {
        CGetMD5 md5;
        md5.Update(message.data(), message.size());
        md5.GetBin(digest);
        benchmark::DoNotOptimize(digest);
    }
    Finish(state);
}
BENCHMARK(BM_MD5_Own)->Apply(Sizes);

// OpenSSL 3 marks the one-shot MD5() deprecated; it stays the reference here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void BM_MD5_OpenSSL(benchmark::State& state) {
    const auto message = Message(size_t(state.range(0)));
    unsigned char digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5(message.data(), message.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    Finish(state);
}
#pragma GCC diagnostic pop
BENCHMARK(BM_MD5_OpenSSL)->Apply(Sizes);

void BM_CRC32_Own(benchmark::State& state) {
    const auto message = Message(size_t(state.range(0)));
    const Crc32 crc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc.GetCRC(message.data(), message.size()));
    }
    Finish(state);
}
BENCHMARK(BM_CRC32_Own)->Apply(Sizes);

void BM_CRC32_OwnPortable(benchmark::State& state) {
    const auto message = Message(size_t(state.range(0)));
    const Crc32 crc;
    Crc32::SetCpuInstructions(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc.GetCRC(message.data(), message.size()));
    }
    Crc32::SetCpuInstructions(true);
    Finish(state);
}
BENCHMARK(BM_CRC32_OwnPortable)->Apply(Sizes);

void BM_CRC32_Zlib(benchmark::State& state) {
    const auto message = Message(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, message.data(), uInt(message.size())));
    }
    Finish(state);
}
BENCHMARK(BM_CRC32_Zlib)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();

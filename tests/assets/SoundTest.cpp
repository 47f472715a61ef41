// Sounds against the catalogue: each decodes as Ogg Vorbis, has the length its use wants, starts
// and ends without a click, and a looping one ends where it starts.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/assets/Catalogue.h"

namespace assets_test {
namespace {

struct Decoded {
    bool ok = false;
    int rate = 0;
    std::vector<float> mono;  // first channel, -1 .. 1
};

Decoded DecodeOgg(const std::string& path) {
    Decoded out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        return out;
    }
    vorbis_info* info = ov_info(&vf, -1);
    out.rate = info->rate;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            return out;
        }
        if (n == 0) {
            break;
        }
        out.mono.insert(out.mono.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    out.ok = !out.mono.empty();
    return out;
}

float Peak(const std::vector<float>& s, size_t from, size_t to) {
    float m = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        m = std::max(m, std::fabs(s[i]));
    }
    return m;
}

TEST(AssetsSounds, EverySoundTheGamePlaysIsCatalogued) {
    std::set<std::string> names;
    for (const auto& s : ReadSounds()) {
        names.insert(s.name);
        EXPECT_EQ(s.file, s.name + ".ogg");
    }
    std::vector<std::string> wanted = {"se50", "bgm1"};
    for (int i = 0; i <= 17; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "se%02d", i);
        wanted.push_back(name);
    }
    for (const auto& w : wanted) {
        EXPECT_TRUE(names.count(w)) << w;
    }
}

TEST(AssetsSounds, DecodeWithTheirLengthAndCleanEdges) {
    for (const auto& s : ReadSounds()) {
        SCOPED_TRACE(s.file + " (" + s.use + ")");
        Decoded d = DecodeOgg(AssetPath(s.file));
        ASSERT_TRUE(d.ok) << "does not decode as Ogg Vorbis";
        double seconds = static_cast<double>(d.mono.size()) / d.rate;
        EXPECT_GE(seconds, s.minSeconds);
        EXPECT_LE(seconds, s.maxSeconds);
        float peak = Peak(d.mono, 0, d.mono.size());
        EXPECT_GT(peak, 0.2f) << "too quiet";
        EXPECT_LT(peak, 1.0f) << "clips";
        size_t edge = static_cast<size_t>(d.rate / 2000);  // 0.5 ms
        if (s.loop) {
            // The jump from the last sample to the first must be no bigger than a normal step.
            float maxStep = 0;
            for (size_t i = 1; i < d.mono.size(); ++i) {
                maxStep = std::max(maxStep, std::fabs(d.mono[i] - d.mono[i - 1]));
            }
            EXPECT_LE(std::fabs(d.mono.front() - d.mono.back()), maxStep + 0.01f)
                << "audible seam at the loop point";
        } else {
            // A sound that starts or stops at full swing clicks: the edges must be faded.
            EXPECT_LT(std::fabs(d.mono.front()), 0.03f) << "click at the start";
            EXPECT_LT(std::fabs(d.mono.back()), 0.03f) << "click at the end";
            EXPECT_LT(Peak(d.mono, 0, edge), 0.25f) << "no fade-in";
            EXPECT_LT(Peak(d.mono, d.mono.size() - edge, d.mono.size()), 0.25f) << "no fade-out";
        }
    }
}

}  // namespace
}  // namespace assets_test

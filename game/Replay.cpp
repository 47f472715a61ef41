/*
 * Turns a Replay into line-based text and back, with the frame times kept to the bit. Serialize
 * writes tagged lines in a fixed order; Parse reads them by tag into a local Replay and hands it
 * over only when the whole text holds up. Both sides share the name escaping and the packing of
 * frame times, where each time is coded against the one before it. A change to what one side
 * writes therefore needs the matching change in what the other reads.
 */
#include "game/Replay.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#ifndef ST_BUILD_VERSION
// Used when nothing before this point defines the macro. The text ends up in the build line, which
// IsFromThisBuild compares.
#define ST_BUILD_VERSION "unknown"
#endif

namespace {

constexpr const char* kMagic = "scallop-toss-replay";

// Names go into one space-separated field: bytes up to the space, '%', '~' and DEL as %XX; the
// empty name as "~".
std::string EncodeName(const std::string& name) {
    if (name.empty()) {
        return "~";
    }
    std::string out;
    // The unsigned type keeps bytes from 0x80 up out of the <= 0x20 test, so UTF-8 text passes
    // unchanged. "a b" becomes "a%20b", and a name that is just "~" becomes "%7E", which keeps it
    // apart from the empty name.
    for (unsigned char c : name) {
        if (c <= 0x20 || c == '%' || c == '~' || c == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Undoes EncodeName; false on a '%' that two hex digits do not follow. After a failure out may
// hold the first part of the name.
bool DecodeName(const std::string& field, std::string* out) {
    out->clear();
    if (field == "~") {
        return true;
    }
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out->push_back(field[i]);
            continue;
        }
        // For "%41" the test at i = 0 is 2 >= 3, so it goes on and yields 'A'; for "%4" it is 2 >=
        // 2 and stops before reading past the field.
        if (i + 2 >= field.size()) {
            return false;
        }
        char hex[3] = {field[i + 1], field[i + 2], 0};
        char* end = nullptr;
        const long v = std::strtol(hex, &end, 16);
        // strtol has to use both characters, else "4G" would pass as 4.
        if (end != hex + 2) {
            return false;
        }
        out->push_back(static_cast<char>(v));
        // Skips the two digits; the loop's own step takes the '%'.
        i += 2;
    }
    return true;
}

// Shortest text that reads back as the same float.
std::string FloatText(float v) {
    char text[32];
    // Nine significant digits tell any two floats apart, so the last try needs no fallback. 0.1f
    // already stops at six digits, as "0.1".
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) {
            break;
        }
    }
    return text;
}

// Times are compared and stored as bit patterns, so 0 and -0 stay different and no rounding creeps
// in. memcpy is the defined way to look at a float's bits.
uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Frame times that differ frame by frame (a window's measured ones) go in "D" blocks: each the
// zigzag difference of its bit pattern from the one before, in 5-bit groups, low first, one
// character a group (the alphabet's second half marks a group that more follow).
constexpr char kGroupChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t kRunForLine = 8;    // equal times at least this many: one "d" line
constexpr size_t kBlockFrames = 60;  // frames a "D" line holds at most

// Zigzag puts the sign in the lowest bit, so small steps either way give small numbers: 0, -1, 1,
// -2 become 0, 1, 2, 3. The 64-bit type is needed because the difference of two 32-bit patterns
// can take 33 bits with its sign.
void AppendDelta(std::string& out, uint32_t from, uint32_t to) {
    const int64_t delta = static_cast<int64_t>(to) - static_cast<int64_t>(from);
    uint64_t zigzag =
        delta < 0 ? (static_cast<uint64_t>(-delta) << 1) - 1 : static_cast<uint64_t>(delta) << 1;
    // A difference of 20 is zigzag 40: the low group is 8, marked with 32 to give index 40, 'o';
    // the rest is 1, 'B'; so "oB". The loop runs at least once, so no change is written as "A".
    do {
        const unsigned group = static_cast<unsigned>(zigzag & 31u);
        zigzag >>= 5;
        out.push_back(kGroupChars[group | (zigzag != 0 ? 32u : 0u)]);
    } while (zigzag != 0);
}

// Reads one difference from text at *at; false on a character outside the alphabet or a cut.
bool ReadDelta(const std::string& text, size_t* at, uint32_t from, uint32_t* to) {
    uint64_t zigzag = 0;
    // The writer needs at most seven groups for a 33-bit zigzag. The bound ends a text whose
    // characters all say that more follow, and keeps the shift well inside 64 bits.
    for (int shift = 0; shift <= 35; shift += 5) {
        if (*at >= text.size()) {
            return false;
        }
        const char* found = std::strchr(kGroupChars, text[(*at)++]);
        // strchr also finds the alphabet's closing zero when asked for a zero byte, so that match
        // is refused separately.
        if (found == nullptr || *found == 0) {
            return false;
        }
        const auto index = static_cast<uint64_t>(found - kGroupChars);
        zigzag |= (index & 31u) << shift;
        if ((index & 32u) == 0) {
            // An odd zigzag is negative: 1 gives -1 and 3 gives -2, while the 40 of "oB" gives 20.
            const int64_t delta = (zigzag & 1u) != 0 ? -static_cast<int64_t>((zigzag + 1) >> 1)
                                                     : static_cast<int64_t>(zigzag >> 1);
            const int64_t value = static_cast<int64_t>(from) + delta;
            // The sum has to be a 32-bit pattern again; anything outside would be cut by the cast
            // below.
            if (value < 0 || value > 0xFFFFFFFFLL) {
                return false;
            }
            *to = static_cast<uint32_t>(value);
            return true;
        }
    }
    return false;
}

// Takes one line apart word by word. Each typed reader consumes a word and returns false when it
// is missing or malformed, so Parse can chain them with &&. The stream holds its own copy of the
// line.
class LineReader {
public:
    explicit LineReader(const std::string& line) : in(line) {}
    bool Word(std::string* w) { return static_cast<bool>(in >> *w); }
    bool Int(int* v) {
        std::string w;
        if (!Word(&w)) {
            return false;
        }
        char* end = nullptr;
        // strtoll clamps numbers that are too long to limits far outside int, so the range test
        // below catches them. The test on end refuses "12x".
        const long long n = std::strtoll(w.c_str(), &end, 10);
        if (*end != 0 || end == w.c_str() || n < INT32_MIN || n > INT32_MAX) {
            return false;
        }
        *v = static_cast<int>(n);
        return true;
    }
    // Goes through Int, so the highest value accepted is 2147483647, not the full range of
    // uint32_t.
    bool Unsigned(uint32_t* v) {
        int n = 0;
        if (!Int(&n) || n < 0) {
            return false;
        }
        *v = static_cast<uint32_t>(n);
        return true;
    }
    bool Hex(uint64_t* v) {
        std::string w;
        // Sixteen hex digits are 64 bits, so a longer word is refused before strtoull could
        // overflow.
        if (!Word(&w) || w.empty() || w.size() > 16) {
            return false;
        }
        char* end = nullptr;
        *v = std::strtoull(w.c_str(), &end, 16);
        return *end == 0;
    }
    bool Float(float* v) {
        std::string w;
        if (!Word(&w)) {
            return false;
        }
        char* end = nullptr;
        *v = std::strtof(w.c_str(), &end);
        return *end == 0 && end != w.c_str();
    }
    bool Name(std::string* v) {
        std::string w;
        return Word(&w) && DecodeName(w, v);
    }
    // Consumes a word when there is one, so call it only after the last field has been read.
    bool AtEnd() {
        std::string w;
        return !(in >> w);
    }

private:
    std::istringstream in;
};

// The order is avatarType, item, score, name, as WriteSupport puts them out; the struct declares
// score before item.
bool ReadSupport(LineReader& in, Replay::Support* s) {
    return in.Int(&s->avatarType) && in.Int(&s->item) && in.Int(&s->score) && in.Name(&s->nickName);
}

void WriteSupport(std::ostringstream& out, const char* tag, const Replay::Support& s) {
    out << tag << ' ' << s.avatarType << ' ' << s.item << ' ' << s.score << ' '
        << EncodeName(s.nickName) << '\n';
}

}  // namespace

const char* Replay::BuildVersion() {
    return ST_BUILD_VERSION;
}

// Fixed at compile time by the compiler's predefined macros. Parse reads the recorded value
// without comparing it to this one.
const char* Replay::Architecture() {
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__arm__)
    return "arm";
#elif defined(__i386__)
    return "x86";
#else
    return "other";
#endif
}

// The order matters in two places: frame times build on the ones before them, and Parse refuses
// events whose frame numbers fall.
std::string Replay::Serialize() const {
    std::ostringstream out;
    char hex[24];
    out << kMagic << ' ' << kFormatVersion << '\n';
    out << "build " << EncodeName(build) << '\n';
    out << "arch " << EncodeName(arch) << '\n';
    // Twelve hex digits are 48 bits, the same limit Parse puts on the seed.
    std::snprintf(hex, sizeof hex, "%012" PRIx64, seed);
    out << "seed " << hex << '\n';
    std::snprintf(hex, sizeof hex, "%016" PRIx64, finalDigest);
    out << "result " << (finished ? "finished" : "unfinished") << " score " << score << " hits "
        << hitCount << " frames " << dts.size() << " digest " << hex << '\n';
    out << "status";
    for (int v : start.status) {
        out << ' ' << v;
    }
    out << "\nrecord " << start.highScore << ' ' << start.playCount << ' ' << start.scallopCount;
    for (int v : start.scoreTop3) {
        out << ' ' << v;
    }
    for (int v : start.getRank) {
        out << ' ' << v;
    }
    out << "\nplayer " << start.avatarType << ' ' << EncodeName(start.nickName) << '\n';
    // An empty string would leave no word on the line for the reader to take, so look uses "~" and
    // online uses "-" in its place.
    out << "look " << (start.look.empty() ? "~" : start.look) << '\n';
    out << "online " << (start.online.empty() ? "-" : start.online) << ' '
        << (start.supportChannel ? 1 : 0) << '\n';
    for (const Friend& f : start.friends) {
        if (f.cached) {
            out << "friend 1 " << f.avatarType << ' ' << EncodeName(f.nickName) << '\n';
        } else {
            out << "friend 0\n";
        }
    }
    for (const Support& s : start.support) {
        WriteSupport(out, "support", s);
    }
    // Frame times: runs of equal bit patterns as "d BITS COUNT", the rest in "D" blocks.
    uint32_t previous = 0;
    std::string block;
    size_t blockFrames = 0;
    // Writes out the pending differences, if any. It has to run before a "d" line, when a block is
    // full and after the last frame, so that the lines keep the order of the frames.
    auto endBlock = [&] {
        if (blockFrames > 0) {
            out << "D " << blockFrames << ' ' << block << '\n';
            block.clear();
            blockFrames = 0;
        }
    };
    for (size_t i = 0; i < dts.size();) {
        const uint32_t bits = FloatBits(dts[i]);
        size_t j = i + 1;
        while (j < dts.size() && FloatBits(dts[j]) == bits) {
            ++j;
        }
        // A hundred frames of 1/60 s become "d 3c888889 100". A shorter run goes into the block
        // frame by frame, where each repeat costs a single "A".
        if (j - i >= kRunForLine) {
            endBlock();
            std::snprintf(hex, sizeof hex, "%08" PRIx32, bits);
            out << "d " << hex << ' ' << (j - i) << '\n';
            // The next difference counts from the run's time, just as previousBits in Parse stands
            // after a "d" line.
            previous = bits;
            i = j;
            continue;
        }
        AppendDelta(block, previous, bits);
        previous = bits;
        if (++blockFrames == kBlockFrames) {
            endBlock();
        }
        ++i;
    }
    endBlock();
    for (const Event& e : events) {
        const char kind = static_cast<char>(e.kind);
        // Upper case marks an event that came during a frame: a Began between frames is 'b', one
        // within a frame 'B'.
        out << static_cast<char>(e.duringFrame ? kind - 'a' + 'A' : kind) << ' ' << e.frame;
        if (e.kind == EventKind::Answer) {
            // The list's length goes on this line, since Parse needs it to know how many "s" lines
            // belong to the answer.
            out << ' ' << (e.answered ? 1 : 0) << ' ' << e.avatarType << ' '
                << EncodeName(e.nickName) << ' ' << e.support.size() << '\n';
            for (const Support& s : e.support) {
                WriteSupport(out, "s", s);
            }
            continue;
        }
        for (const TouchPoint& t : e.touches) {
            out << ' ' << t.id << ' ' << FloatText(t.x) << ' ' << FloatText(t.y);
        }
        out << '\n';
    }
    for (const FrameDigest& d : digests) {
        std::snprintf(hex, sizeof hex, "%016" PRIx64, d.digest);
        out << "h " << d.frame << ' ' << hex << '\n';
    }
    out << "end\n";
    return out.str();
}

bool Replay::Parse(const std::string& text, Replay* out, std::string* error) {
    auto fail = [error](size_t line, const std::string& why) {
        if (error != nullptr) {
            *error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
        }
        return false;
    };
    Replay r;
    // A new Replay names this build by default. Clearing it lets the check at the end notice a
    // text without a build line.
    r.build.clear();
    r.arch.clear();
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    if (!std::getline(in, line)) {
        return fail(0, "empty file");
    }
    ++number;
    {
        LineReader head(line);
        std::string magic;
        int version = 0;
        if (!head.Word(&magic) || magic != kMagic) {
            return fail(0, "not a replay");
        }
        if (!head.Int(&version) || version != kFormatVersion) {
            return fail(0, "replay format " + std::to_string(version) + ", this build reads " +
                               std::to_string(kFormatVersion));
        }
    }
    bool ended = false;
    uint32_t previousBits = 0;
    auto addFrameTime = [&r, &previousBits](uint32_t bits) {
        const float dt = BitsFloat(bits);
        previousBits = bits;
        // The negated form also refuses NaN, for which both comparisons are false.
        if (!(dt >= 0.0f && dt <= 1.0f)) {  // what a frame loop can hand out
            return false;
        }
        r.dts.push_back(dt);
        return true;
    };
    int resultFrames = -1;
    constexpr size_t kMaxFrames = 60 * 60 * 60;  // an hour: a bound on what a file can ask
    while (std::getline(in, line)) {
        ++number;
        // Tested before blank lines are skipped, so even an empty line after "end" fails.
        if (ended) {
            return fail(number, "text after the end");
        }
        LineReader l(line);
        std::string tag;
        if (!l.Word(&tag)) {
            continue;
        }
        // Each branch leaves its verdict here, and one check after the chain reports it. Values
        // stored from a bad line do no harm, because r is dropped on failure.
        bool ok = true;
        if (tag == "build") {
            ok = l.Name(&r.build);
        } else if (tag == "arch") {
            ok = l.Name(&r.arch);
        } else if (tag == "seed") {
            ok = l.Hex(&r.seed) && r.seed <= ((uint64_t{1} << 48) - 1);
        } else if (tag == "result") {
            std::string state, w1, w2, w3, w4;
            ok = l.Word(&state) && (state == "finished" || state == "unfinished") && l.Word(&w1) &&
                 w1 == "score" && l.Int(&r.score) && l.Word(&w2) && w2 == "hits" &&
                 l.Int(&r.hitCount) && l.Word(&w3) && w3 == "frames" && l.Int(&resultFrames) &&
                 l.Word(&w4) && w4 == "digest" && l.Hex(&r.finalDigest);
            r.finished = state == "finished";
        } else if (tag == "status") {
            for (int& v : r.start.status) {
                ok = ok && l.Int(&v);
            }
        } else if (tag == "record") {
            ok = l.Int(&r.start.highScore) && l.Int(&r.start.playCount) &&
                 l.Int(&r.start.scallopCount);
            for (int& v : r.start.scoreTop3) {
                ok = ok && l.Int(&v);
            }
            for (int& v : r.start.getRank) {
                ok = ok && l.Int(&v);
            }
        } else if (tag == "player") {
            ok = l.Int(&r.start.avatarType) && l.Name(&r.start.nickName);
        } else if (tag == "look") {
            ok = l.Word(&r.start.look) && r.start.look.size() <= 16;
            if (r.start.look == "~") {
                // Comes before the character check, which would refuse the "~".
                r.start.look.clear();
            }
            ok = ok && r.start.look.find_first_not_of("nl-") == std::string::npos;
        } else if (tag == "online") {
            int channel = 0;
            // A lone "-" means that no answers were recorded; anything else may hold only '0' and
            // '1', so "--" is refused.
            ok = l.Word(&r.start.online) &&
                 r.start.online.find_first_not_of(r.start.online == "-" ? "-" : "01") ==
                     std::string::npos &&
                 r.start.online.size() <= 64 && l.Int(&channel) && (channel == 0 || channel == 1);
            if (r.start.online == "-") {
                r.start.online.clear();
            }
            r.start.supportChannel = channel == 1;
        } else if (tag == "friend") {
            Friend f;
            int cached = 0;
            ok = l.Int(&cached) && (cached == 0 || cached == 1);
            f.cached = cached == 1;
            if (ok && f.cached) {
                ok = l.Int(&f.avatarType) && l.Name(&f.nickName);
            }
            r.start.friends.push_back(f);
        } else if (tag == "support") {
            Support s;
            ok = ReadSupport(l, &s);
            r.start.support.push_back(s);
        } else if (tag == "d") {
            uint64_t bits = 0;
            int count = 0;
            // The count is held against kMaxFrames before the loop, so a huge number is refused
            // without storing a single frame.
            ok = l.Hex(&bits) && bits <= 0xFFFFFFFFu && l.Int(&count) && count > 0 &&
                 r.dts.size() + static_cast<size_t>(count) <= kMaxFrames;
            for (int i = 0; ok && i < count; ++i) {
                ok = addFrameTime(static_cast<uint32_t>(bits));
            }
        } else if (tag == "D") {
            int count = 0;
            std::string text;
            ok = l.Int(&count) && count > 0 && static_cast<size_t>(count) <= kBlockFrames &&
                 r.dts.size() + static_cast<size_t>(count) <= kMaxFrames && l.Word(&text);
            size_t at = 0;
            for (int i = 0; ok && i < count; ++i) {
                uint32_t bits = 0;
                // previousBits carries over from the line before, whether that was a "d" or a "D"
                // line.
                ok = ReadDelta(text, &at, previousBits, &bits) && addFrameTime(bits);
            }
            // Characters left over mean that the count and the text disagree.
            ok = ok && at == text.size();
        } else if (tag.size() == 1 && std::strchr("bmeckaBMECKA", tag[0]) != nullptr) {
            Event e;
            // "M" gives duringFrame and, turned to lower case, the kind Moved.
            e.duringFrame = tag[0] >= 'A' && tag[0] <= 'Z';
            e.kind = static_cast<EventKind>(e.duringFrame ? tag[0] - 'A' + 'a' : tag[0]);
            // Equal frame numbers are fine, falling ones are not: the player walks the list once
            // with a single index.
            ok = l.Unsigned(&e.frame) && (r.events.empty() || r.events.back().frame <= e.frame);
            if (ok && e.kind == EventKind::Answer) {
                int answered = 0;
                int count = 0;
                ok = l.Int(&answered) && l.Int(&e.avatarType) && l.Name(&e.nickName) &&
                     l.Int(&count) && count >= 0 && count <= 1000;
                e.answered = answered == 1;
                for (int i = 0; ok && i < count; ++i) {
                    Support s;
                    // Reusing line is fine, because l has its own copy and can still check the end
                    // of the answer's line. number moves along so that later messages name the
                    // right line.
                    ok = static_cast<bool>(std::getline(in, line));
                    ++number;
                    LineReader sl(line);
                    std::string st;
                    ok = ok && sl.Word(&st) && st == "s" && ReadSupport(sl, &s) && sl.AtEnd();
                    e.support.push_back(s);
                }
            } else if (ok && e.kind != EventKind::BackKey) {
                TouchPoint t;
                // Reads id, x, y triples until no further id comes. A seventeenth touch fails, and
                // so does an event with none.
                while (ok && l.Int(&t.id)) {
                    ok = l.Float(&t.x) && l.Float(&t.y) && e.touches.size() < 16;
                    e.touches.push_back(t);
                }
                ok = ok && !e.touches.empty();
            }
            r.events.push_back(std::move(e));
        } else if (tag == "h") {
            FrameDigest d;
            ok = l.Unsigned(&d.frame) && l.Hex(&d.digest);
            r.digests.push_back(d);
        } else if (tag == "end") {
            ended = true;
        } else {
            return fail(number, "unknown line \"" + tag + "\"");
        }
        if (!ok || !l.AtEnd()) {
            return fail(number, "malformed \"" + tag + "\" line");
        }
    }
    if (!ended) {
        return fail(0, "cut short (no end line)");
    }
    // -1 is left when no result line came. Otherwise its count has to agree with the times read,
    // which shows up a missing frame line.
    if (resultFrames < 0 || static_cast<size_t>(resultFrames) != r.dts.size()) {
        return fail(0, "the frame count does not match the frame times");
    }
    if (r.build.empty()) {
        return fail(0, "no build line");
    }
    for (const Event& e : r.events) {
        // A frame equal to the count is allowed: such an event arrived after the last frame had
        // run.
        if (e.frame > r.dts.size()) {
            return fail(0, "an event after the last frame");
        }
    }
    *out = std::move(r);
    return true;
}

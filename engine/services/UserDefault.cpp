#include "engine/services/UserDefault.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <pugixml.hpp>

#include "engine/services/AtomicFile.h"
#include "engine/services/FileUtils.h"

namespace engine {

namespace {

UserDefault* g_shared = nullptr;

constexpr const char* kRootName = "userDefault";
constexpr const char* kEntryName = "entry";

// Raw attribute values: no end-of-line or whitespace normalisation, so "\r\n", tabs and runs of
// spaces come back as they went (pugixml writes them as character references).
constexpr unsigned kParseFlags = pugi::parse_escapes;

// Accepts the text only when the number fills it completely: "12" parses as an int, while "12x",
// "3.5", " 5" and the empty text do not. A value out of range fails through the error code.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last && first != last;
}

template <class T>
std::string formatNumber(T value) {
    // The shortest form of a double takes at most 24 characters, so the buffer has room to spare
    // and the result is not checked.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// Whether any byte of the word is a control character or '&', '<' or '"' (exact as a whole:
// the borrow that can mark a byte falsely only runs on from a byte that does match).
bool anyEscaped(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const uint64_t below32 = (word - kOnes * 32) & ~word & kHighs;
    return (below32 | hasZero(word ^ (kOnes * '&')) | hasZero(word ^ (kOnes * '<')) |
            hasZero(word ^ (kOnes * '"'))) != 0;
}

// An attribute value as pugixml escapes it: '&', '<' and '"' by name, control characters as
// two-digit character references, every other byte as it is. Runs of plain bytes are copied whole.
void appendAttributeText(std::string& out, const std::string& text) {
    static const auto kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int c = 0; c < 32; ++c) {
            escaped[size_t(c)] = true;
        }
        escaped['&'] = escaped['<'] = escaped['"'] = true;
        return escaped;
    }();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (true) {
        const char* plain = p;
        // Eight bytes at a time while none needs escaping (the store's keys and most values).
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (anyEscaped(word)) {
                break;
            }
            p += 8;
        }
        while (p != end && !kEscaped[static_cast<unsigned char>(*p)]) {
            ++p;
        }
        out.append(plain, size_t(p - plain));
        if (p == end) {
            return;
        }
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            const char reference[] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
            out.append(reference, sizeof reference);
        }
    }
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (g_shared == nullptr) {
        g_shared = new UserDefault(FileUtils::getInstance()->getWritablePath() + "UserDefault.xml");
    }
    return g_shared;
}

void UserDefault::destroyInstance() {
    // Pointers from earlier getInstance calls dangle after this. Clearing g_shared is what makes
    // the next call build a new store.
    delete g_shared;
    g_shared = nullptr;
}

UserDefault::UserDefault(std::string xmlFilePath) : path_(std::move(xmlFilePath)) {
    bool found = false;
    std::string xml = FileUtils::readFile(path_, &found);
    if (found && !parse(xml, values_)) {
        values_.clear();
    }
}

// The pointer stays valid until the key is deleted, because a map does not move its elements; a
// later set changes the text behind it.
const std::string* UserDefault::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const std::string* text = find(key);
    int value = 0;
    // The stored text does not remember which setter wrote it: "3" also reads as a float, while
    // "1.5" gives an integer caller the default.
    return text != nullptr && parseNumber(*text, value) ? value : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    const std::string* text = find(key);
    float value = 0;
    return text != nullptr && parseNumber(*text, value) ? value : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    const std::string* text = find(key);
    double value = 0;
    return text != nullptr && parseNumber(*text, value) ? value : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key,
                                         const std::string& defaultValue) const {
    const std::string* text = find(key);
    return text != nullptr ? *text : defaultValue;
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    // The longest int, -2147483648, takes 11 characters.
    char buf[16];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    values_[key].assign(buf, result.ptr);
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    values_[key] = formatNumber(value);
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    values_[key] = formatNumber(value);
}

// Without a NUL, find gives npos and assign takes the whole value.
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    // XML text cannot carry NUL; keep what comes before it, as a C string would.
    values_[key].assign(value, 0, value.find('\0'));
}

void UserDefault::deleteValueForKey(const std::string& key) {
    if (values_.erase(key) != 0) {
        epoch_ = nextEpoch();
    }
}

uint64_t UserDefault::nextEpoch() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

std::string& UserDefault::entry(const std::string& key, Handle& handle) {
    // Map nodes stay where they are while others come and go: only an erase can free one.
    if (handle.text == nullptr || handle.epoch != epoch_) {
        handle.text = &values_[key];
        handle.epoch = epoch_;
    }
    return *handle.text;
}

void UserDefault::setIntegerForKey(const std::string& key, int value, Handle& handle) {
    char buf[16];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    entry(key, handle).assign(buf, result.ptr);
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value,
                                  Handle& handle) {
    entry(key, handle).assign(value, 0, value.find('\0'));
}

bool UserDefault::flush() {
    return writeFileAtomically(path_, serialize(values_));
}

std::string UserDefault::serialize(const std::map<std::string, std::string>& values) {
    // Written directly rather than through a pugixml document: a save of a large record spent
    // more time building the document than hashing. The bytes are pugixml's, indented by two
    // spaces (the test compares the two writers on every byte value).
    static const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    std::string out;
    size_t size = sizeof kHead + 32;
    for (const auto& [key, value] : values) {
        // The fixed markup of one entry is 28 bytes: 14 before the key, 9 between key and value, 5
        // after. Key "hp" with value "10" thus takes 32. Escapes can make the text longer than
        // this estimate, and the string then simply grows.
        size += key.size() + value.size() + 28;
    }
    out.reserve(size);
    out += kHead;
    if (values.empty()) {
        out += "<userDefault />\n";
        return out;
    }
    out += "<userDefault>\n";
    for (const auto& [key, value] : values) {
        out += "  <entry key=\"";
        appendAttributeText(out, key);
        out += "\" value=\"";
        appendAttributeText(out, value);
        out += "\" />\n";
    }
    out += "</userDefault>\n";
    return out;
}

bool UserDefault::parse(const std::string& xml, std::map<std::string, std::string>& values) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), kParseFlags, pugi::encoding_utf8)) {
        return false;
    }
    pugi::xml_node root = doc.child(kRootName);
    if (!root) {
        return false;
    }
    // Entries are gathered in a separate map and moved over at the end, so a failure halfway
    // leaves the caller's map untouched.
    std::map<std::string, std::string> read;
    for (pugi::xml_node entry : root.children(kEntryName)) {
        pugi::xml_attribute key = entry.attribute("key");
        pugi::xml_attribute value = entry.attribute("value");
        // One incomplete entry rejects the whole text, while elements with other names are passed
        // over.
        if (!key || !value) {
            return false;
        }
        // A repeated key keeps its last value.
        read[key.value()] = value.value();
    }
    values = std::move(read);
    return true;
}

}  // namespace engine

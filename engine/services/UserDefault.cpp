#include "engine/services/UserDefault.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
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

template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last && first != last;
}

template <class T>
std::string formatNumber(T value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (g_shared == nullptr) {
        g_shared = new UserDefault(FileUtils::getInstance()->getWritablePath() + "UserDefault.xml");
    }
    return g_shared;
}

void UserDefault::destroyInstance() {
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

const std::string* UserDefault::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const std::string* text = find(key);
    int value = 0;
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
    values_[key] = formatNumber(value);
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    values_[key] = formatNumber(value);
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    values_[key] = formatNumber(value);
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    // XML text cannot carry NUL; keep what comes before it, as a C string would.
    values_[key] = value.substr(0, value.find('\0'));
}

void UserDefault::deleteValueForKey(const std::string& key) {
    values_.erase(key);
}

bool UserDefault::flush() {
    return writeFileAtomically(path_, serialize(values_));
}

std::string UserDefault::serialize(const std::map<std::string, std::string>& values) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child(kRootName);
    for (const auto& [key, value] : values) {
        pugi::xml_node entry = root.append_child(kEntryName);
        entry.append_attribute("key") = key.c_str();
        entry.append_attribute("value") = value.c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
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
    std::map<std::string, std::string> read;
    for (pugi::xml_node entry : root.children(kEntryName)) {
        pugi::xml_attribute key = entry.attribute("key");
        pugi::xml_attribute value = entry.attribute("value");
        if (!key || !value) {
            return false;
        }
        read[key.value()] = value.value();
    }
    values = std::move(read);
    return true;
}

}  // namespace engine

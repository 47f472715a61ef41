/*
 * Parses an XML property list into a tree of PlistValue, all or nothing: one malformed part makes
 * the whole result empty. parse finds the single top value and passes it to readValue, which
 * handles plain values itself and sends containers to readDict and readArray; these call readValue
 * for their children, one level deeper. Plain values all end up as text, whatever their element.
 * readFile and readDictionary put file lookup and a type check around parse.
 */
#include "engine/services/PlistReader.h"

#include <cstring>

#include <pugixml.hpp>

#include "engine/services/FileUtils.h"

namespace engine {

namespace {

bool isBlank(const char* s) {
    // strspn counts the leading blanks; if the terminator comes right after them there is nothing
    // else. An empty string counts as blank.
    return s[std::strspn(s, " \t\r\n")] == '\0';
}

bool isTextNode(const pugi::xml_node& n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The element's text; false when it holds elements.
bool leafText(const pugi::xml_node& node, std::string& out) {
    // Text and CDATA pieces are joined in order: "a" followed by a CDATA section holding "<b"
    // gives "a<b". An element without children gives an empty text and true.
    out.clear();
    for (pugi::xml_node child : node.children()) {
        if (!isTextNode(child)) {
            return false;
        }
        out += child.value();
    }
    return true;
}

// Declared ahead because readDict and readArray call it and it calls them.
bool readValue(const pugi::xml_node& node, int depth, PlistValue& out);

bool readDict(const pugi::xml_node& node, int depth, PlistValue& out) {
    out = PlistValue::makeDict();
    std::string key;
    // Says which half of a pair comes next: a key while false, a value while true.
    bool haveKey = false;
    for (pugi::xml_node child : node.children()) {
        if (isTextNode(child)) {
            // Blanks can still turn up here, since the parse flags keep them when they are an
            // element's only child, as in a dict holding just a line break. Other loose text is an
            // error.
            if (!isBlank(child.value())) {
                return false;
            }
            continue;
        }
        if (!haveKey) {
            if (std::strcmp(child.name(), "key") != 0 || !leafText(child, key)) {
                return false;
            }
            haveKey = true;
            continue;
        }
        PlistValue value;
        // On failure out keeps the pairs read so far; parse discards the whole tree, so they do
        // not reach a caller.
        if (!readValue(child, depth + 1, value)) {
            return false;
        }
        out.set(key, std::move(value));
        haveKey = false;
    }
    // A key left without a value makes the dict invalid.
    return !haveKey;
}

bool readArray(const pugi::xml_node& node, int depth, PlistValue& out) {
    out = PlistValue::makeArray();
    for (pugi::xml_node child : node.children()) {
        if (isTextNode(child)) {
            if (!isBlank(child.value())) {
                return false;
            }
            continue;
        }
        PlistValue value;
        if (!readValue(child, depth + 1, value)) {
            return false;
        }
        out.append(std::move(value));
    }
    return true;
}

bool readValue(const pugi::xml_node& node, int depth, PlistValue& out) {
    // Bounds the recursion. The top value has depth 1, so a container at kMaxDepth is accepted but
    // a value inside it is not.
    if (depth > PlistReader::kMaxDepth || node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) {
        return readDict(node, depth, out);
    }
    if (std::strcmp(name, "array") == 0) {
        return readArray(node, depth, out);
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        // Even a blank inside the element counts as a child here and is refused.
        if (node.first_child()) {
            return false;
        }
        // Booleans become the texts "1" and "0", the same as an integer element with those digits.
        out = PlistValue::makeText(name[0] == 't' ? "1" : "0");
        return true;
    }
    std::string text;
    if (!leafText(node, text)) {
        return false;
    }
    if (std::strcmp(name, "string") == 0) {
        out = PlistValue::makeText(std::move(text));
        return true;
    }
    if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0 ||
        std::strcmp(name, "date") == 0) {
        // Only the outer blanks go: " 42 " becomes "42". The text is not checked to be a number or
        // a date, whereas a string element above keeps its blanks.
        out = PlistValue::makeText(trimmed(text));
        return true;
    }
    if (std::strcmp(name, "data") == 0) {
        // Base64, whose line breaks and indentation carry nothing.
        std::string packed;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                packed += c;
            }
        }
        // Still Base64 text; nothing is decoded here.
        out = PlistValue::makeText(std::move(packed));
        return true;
    }
    return false;
}

}  // namespace

std::optional<PlistValue> PlistReader::parse(std::string_view xml) {
    pugi::xml_document doc;
    // Keep a string that is only blanks; comments, the DOCTYPE and processing instructions go.
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata_single;
    if (!doc.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8)) {
        return std::nullopt;
    }
    pugi::xml_node top = doc.document_element();
    if (!top) {
        return std::nullopt;
    }
    // The plist wrapper is optional: a document whose top element is a dict is read directly.
    pugi::xml_node valueNode = top;
    if (std::strcmp(top.name(), "plist") == 0) {
        // An empty node stands for "no value yet", which lets the loop notice a second one and the
        // check after it notice none.
        valueNode = pugi::xml_node();
        for (pugi::xml_node child : top.children()) {
            if (isTextNode(child)) {
                if (!isBlank(child.value())) {
                    return std::nullopt;
                }
                continue;
            }
            if (valueNode) {
                return std::nullopt;  // one value only
            }
            valueNode = child;
        }
        if (!valueNode) {
            return std::nullopt;
        }
    }
    PlistValue value;
    if (!readValue(valueNode, 1, value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<PlistValue> PlistReader::readFile(const std::string& path) {
    bool found = false;
    // The path may be a resource name, since getFileData goes through the search paths. A missing
    // file and a malformed one both give an empty result.
    std::string bytes = FileUtils::getInstance()->getFileData(path, &found);
    if (!found) {
        return std::nullopt;
    }
    return parse(bytes);
}

std::optional<PlistValue> PlistReader::readDictionary(const std::string& path) {
    std::optional<PlistValue> value = readFile(path);
    // A valid list with another top value, such as an array, is refused too.
    if (value && !value->isDict()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace engine

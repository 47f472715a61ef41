#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// One node of a property list: a text (every leaf: strings, numbers as written, "1"/"0" for
// true/false, dates and base64 data as text), an array, or a dictionary (keys in file order; a
// repeated key keeps its last value). Accessors of the wrong kind answer empty, never fail.
class PlistValue {
public:
    enum class Type { Text, Array, Dict };

    PlistValue() = default;  // the empty text
    static PlistValue makeText(std::string text);
    static PlistValue makeArray();
    static PlistValue makeDict();

    Type type() const { return type_; }
    bool isText() const { return type_ == Type::Text; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDict() const { return type_ == Type::Dict; }

    // The text of a leaf; "" for an array or a dictionary.
    const std::string& text() const;

    // Array items or dictionary values, in order (empty for a text).
    size_t size() const { return values_.size(); }
    const PlistValue& at(size_t i) const { return values_.at(i); }
    const std::vector<PlistValue>& items() const { return values_; }
    // Dictionary keys, in the order of values (empty for anything else).
    const std::vector<std::string>& keys() const { return keys_; }

    // The dictionary's value under key, or null (also when this is not a dictionary).
    const PlistValue* find(const std::string& key) const;
    // The text under key when it is a leaf, or null.
    const std::string* findText(const std::string& key) const;

    // Building.
    void append(PlistValue value);                       // to an array
    void set(const std::string& key, PlistValue value);  // in a dictionary

private:
    Type type_ = Type::Text;
    std::string text_;
    std::vector<std::string> keys_;
    std::vector<PlistValue> values_;
};

}  // namespace engine

/*
 * Builds and searches the nodes of a property-list tree. The make functions fix a node's kind, and
 * append and set then do nothing on a node of another kind. A dictionary keeps its keys and values
 * in two parallel vectors, so keys_[i] belongs to values_[i].
 */
#include "engine/services/PlistValue.h"

#include <utility>

namespace engine {

PlistValue PlistValue::makeText(std::string text) {
    PlistValue v;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::makeArray() {
    PlistValue v;
    v.type_ = Type::Array;
    return v;
}

PlistValue PlistValue::makeDict() {
    PlistValue v;
    v.type_ = Type::Dict;
    return v;
}

const std::string& PlistValue::text() const {
    static const std::string empty;
    return type_ == Type::Text ? text_ : empty;
}

// Searches from the front, in linear time. The pointer leads into values_, so a later set that
// adds a key can invalidate it.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (type_ != Type::Dict) {
        return nullptr;
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            return &values_[i];
        }
    }
    return nullptr;
}

const std::string* PlistValue::findText(const std::string& key) const {
    const PlistValue* v = find(key);
    return v != nullptr && v->isText() ? &v->text_ : nullptr;
}

void PlistValue::append(PlistValue value) {
    if (type_ == Type::Array) {
        values_.push_back(std::move(value));
    }
}

void PlistValue::set(const std::string& key, PlistValue value) {
    if (type_ != Type::Dict) {
        return;
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            values_[i] = std::move(value);
            return;
        }
    }
    keys_.push_back(key);
    values_.push_back(std::move(value));
}

}  // namespace engine

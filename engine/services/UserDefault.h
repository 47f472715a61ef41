#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace engine {

// The persistent key-value store: values under text keys in one XML file, "UserDefault.xml" in
// the writable path. Values live in memory between flushes; flush() writes the whole file
// atomically. Every value is kept as text (integers in decimal, floats and doubles in their
// shortest exact form), so each type reads back exactly what was set. Engine thread only.
class UserDefault {
public:
    // The shared store, reading its file on first use. A missing or damaged file reads as empty.
    static UserDefault* getInstance();
    // Drops the shared store without flushing; the next getInstance reads the file again.
    static void destroyInstance();

    // A store on a file of its own (the shared one uses the writable path).
    explicit UserDefault(std::string xmlFilePath);

    // Each getter answers its default when the key is missing or its text is not of that type
    // (an integer getter also when the value does not fit in an int).
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;

    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    // Any bytes but NUL: UTF-8, XML-special characters, control characters, the empty text.
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);

    // One key's entry, kept by a caller that sets the same keys at every save: setting through
    // it skips the lookup. A handle goes stale when any key is deleted or the store is dropped;
    // a stale or empty one is looked up (and the entry made) again.
    struct Handle {
        std::string* text = nullptr;
        uint64_t epoch = 0;
    };
    void setIntegerForKey(const std::string& key, int value, Handle& handle);
    void setStringForKey(const std::string& key, const std::string& value, Handle& handle);

    // Writes every value to the file (always, changed or not). False when the file could not be
    // written; the previous file is then left as it was.
    bool flush();

    const std::string& getXMLFilePath() const { return path_; }
    // Every key and its text, as the file will hold them.
    const std::map<std::string, std::string>& entries() const { return values_; }

    // The file's text for a set of values, and back. Parsing a damaged text gives false.
    static std::string serialize(const std::map<std::string, std::string>& values);
    static bool parse(const std::string& xml, std::map<std::string, std::string>& values);

private:
    const std::string* find(const std::string& key) const;
    std::string& entry(const std::string& key, Handle& handle);
    static uint64_t nextEpoch();

    std::string path_;
    std::map<std::string, std::string> values_;
    // Renewed whenever an entry goes; unique over the process, so that a handle of a dropped
    // store never matches a later one.
    uint64_t epoch_ = nextEpoch();
};

}  // namespace engine

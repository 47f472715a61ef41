#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One value for FormatText: a number or a text.
class FormatArg {
public:
    FormatArg(int value) : number_(value), isNumber_(true) {}
    FormatArg(long value) : number_(value), isNumber_(true) {}
    FormatArg(long long value) : number_(value), isNumber_(true) {}
    FormatArg(unsigned value) : number_(value), isNumber_(true) {}
    FormatArg(unsigned long value) : number_(static_cast<std::int64_t>(value)), isNumber_(true) {}
    FormatArg(unsigned long long value)
        : number_(static_cast<std::int64_t>(value)), isNumber_(true) {}
    FormatArg(const char* text) : text_(text != nullptr ? text : "") {}
    FormatArg(std::string text) : text_(std::move(text)) {}

    // The value as inserted: decimal for a number, the text itself otherwise.
    std::string toText() const;

private:
    std::int64_t number_ = 0;
    std::string text_;
    bool isNumber_ = false;
};

// Fills a format text that comes from outside (the host's localized texts) without ever treating it
// as a printf format. "%d" and "%s" take the next argument in order (either kind fits either one:
// a number prints in decimal, a text as is), "%%" is one '%'. Every other '%' sequence, and a
// placeholder left without an argument, is copied literally; arguments left over are ignored.
std::string FormatText(const std::string& format, const std::vector<FormatArg>& args);
inline std::string FormatText(const std::string& format, std::initializer_list<FormatArg> args) {
    return FormatText(format, std::vector<FormatArg>(args));
}

#include "shell/FormatText.h"

std::string FormatArg::toText() const {
    return isNumber_ ? std::to_string(number_) : text_;
}

std::string FormatText(const std::string& format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out += '%';
            ++i;
        } else if ((conversion == 'd' || conversion == 's') && next < args.size()) {
            out += args[next++].toText();
            ++i;
        } else {
            // Unknown conversion or no argument left: the '%' stands for itself and the next
            // character is copied on the following pass.
            out += '%';
        }
    }
    return out;
}

#include "writers/netcdf_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace xelo {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the JSON number at the start of `text` (RFC 8259), 0 when
// it does not start with one.
std::size_t jsonNumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (i >= text.size()) return 0;
    if (text[i] == '0') {
        ++i;
    } else if (isDigit(text[i])) {
        while (i < text.size() && isDigit(text[i]))
            ++i;
    } else {
        return 0;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i >= text.size() || !isDigit(text[i])) return 0;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= text.size() || !isDigit(text[i])) return 0;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    return i;
}

// The attribute of a JSON number: int when it is an integer that fits 32
// bits, else double. False when the number is out of double's range.
bool numberAttribute(const std::string& name, const std::string& number, NcAttribute& out) {
    const bool integral = number.find_first_of(".eE") == std::string::npos;
    errno = 0;
    if (integral) {
        const long long value = std::strtoll(number.c_str(), nullptr, 10);
        if (errno == 0 && value >= INT_MIN && value <= INT_MAX) {
            out = {name, NcType::Int, {}, {value}, {}};
            return true;
        }
        errno = 0;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE) return false;
    out = {name, NcType::Double, {}, {}, {value}};
    return true;
}

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A small reader of one flat JSON object.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }
    char peek() {
        skipSpace();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    std::size_t offset() const { return at_; }

    // A string after its opening quote was seen; false on a malformed one.
    bool string(std::string& out) {
        if (!take('"')) return false;
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(code)) return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    unsigned low = 0;
                    if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u')
                        return false;
                    at_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    return false;
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    // The text of the number here, empty when there is none.
    std::string number() {
        skipSpace();
        const std::size_t length = jsonNumberLength(text_.substr(at_));
        std::string out(text_.substr(at_, length));
        at_ += length;
        return out;
    }

  private:
    bool hex4(unsigned& code) {
        if (at_ + 4 > text_.size()) return false;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (isDigit(h))
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    std::string_view text_;
    std::size_t at_ = 0;
};

// A user's name: a NetCDF name that the report does not compute.
bool checkName(std::string_view name, std::string& error) {
    if (!isNetcdfAttributeName(name)) {
        std::string message = "\"";
        message.append(name).append(
            "\" is not a NetCDF attribute name (a letter, then letters, digits and _.@+-)");
        error = std::move(message);
        return false;
    }
    if (const char* why = computedAttributeReason(name)) {
        error = "the attribute \"";
        error.append(name).append("\" ").append(why).append("; it cannot be set");
        return false;
    }
    return true;
}

} // namespace

bool isNetcdfAttributeName(std::string_view name) {
    if (name.empty() || name.size() > 256 || !isAsciiLetter(name.front())) return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !isDigit(c) && c != '_' && c != '.' && c != '@' && c != '+' &&
            c != '-')
            return false;
    return true;
}

const char* computedAttributeReason(std::string_view name) {
    constexpr std::string_view kStructure[] = {"Conventions", "featureType", "cdm_data_type",
                                               "standard_name_vocabulary"};
    for (std::string_view fixed : kStructure)
        if (name == fixed) return "states how the file is laid out";
    constexpr std::string_view kProgram[] = {"date_created", "history", "format_code", "sensor"};
    for (std::string_view written : kProgram)
        if (name == written) return "is written by the program";
    constexpr std::string_view kIdentity[] = {"platform_id", "cycle"};
    for (std::string_view identity : kIdentity)
        if (name == identity) return "is the float's identity, which --float and --cycle set";
    constexpr std::string_view kExtent[] = {
        "time_coverage_start",     "time_coverage_end",         "time_coverage_duration",
        "geospatial_lat_min",      "geospatial_lat_max",        "geospatial_lat_units",
        "geospatial_lon_min",      "geospatial_lon_max",        "geospatial_lon_units",
        "geospatial_bounds",       "geospatial_bounds_crs",     "geospatial_vertical_min",
        "geospatial_vertical_max", "geospatial_vertical_units", "geospatial_vertical_positive"};
    for (std::string_view computed : kExtent)
        if (name == computed) return "is computed from the data and --position";
    if (name == "time_coverage_resolution" || name == "geospatial_bounds_vertical_crs")
        return "is computed from the data and --position";
    return nullptr;
}

bool parseMetadataJson(std::string_view json, std::vector<NcAttribute>& attributes,
                       std::string& error) {
    JsonReader in(json);
    auto fail = [&](const std::string& what) {
        error = what + " (at byte " + std::to_string(in.offset() + 1) + ")";
        return false;
    };
    if (!in.take('{')) return fail("the metadata must be one JSON object");
    std::vector<NcAttribute> read;
    if (!in.take('}')) {
        do {
            std::string name;
            if (in.peek() != '"' || !in.string(name)) return fail("expected a quoted name");
            if (!in.take(':')) return fail("expected ':' after \"" + name + "\"");
            if (!checkName(name, error)) return false;
            for (const NcAttribute& seen : read)
                if (seen.name == name) return fail("\"" + name + "\" is given twice");
            NcAttribute attribute;
            if (in.peek() == '"') {
                std::string value;
                if (!in.string(value)) return fail("malformed string for \"" + name + "\"");
                attribute = {name, NcType::Char, value, {}, {}};
            } else {
                const std::string number = in.number();
                if (number.empty())
                    return fail("the value of \"" + name + "\" must be a string or a number");
                if (!numberAttribute(name, number, attribute))
                    return fail("the number of \"" + name + "\" is out of range");
            }
            read.push_back(std::move(attribute));
        } while (in.take(','));
        if (!in.take('}')) return fail("expected ',' or '}'");
    }
    if (!in.atEnd()) return fail("text after the JSON object");
    for (NcAttribute& attribute : read)
        setAttribute(attributes, std::move(attribute));
    return true;
}

bool parseAttributeAssignment(std::string_view text, NcAttribute& attribute, std::string& error) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        error = "--attribute needs NAME=VALUE, not \"" + std::string(text) + "\"";
        return false;
    }
    const std::string name(text.substr(0, equals));
    const std::string_view value = text.substr(equals + 1);
    if (!checkName(name, error)) return false;
    if (!value.empty() && jsonNumberLength(value) == value.size()) {
        if (!numberAttribute(name, std::string(value), attribute)) {
            error = "the number of \"" + name + "\" is out of range";
            return false;
        }
        return true;
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        JsonReader in(value);
        std::string unquoted;
        if (in.string(unquoted) && in.atEnd()) {
            attribute = {name, NcType::Char, unquoted, {}, {}};
            return true;
        }
    }
    attribute = {name, NcType::Char, std::string(value), {}, {}};
    return true;
}

void setAttribute(std::vector<NcAttribute>& attributes, NcAttribute attribute) {
    for (NcAttribute& existing : attributes)
        if (existing.name == attribute.name) {
            existing = std::move(attribute);
            return;
        }
    attributes.push_back(std::move(attribute));
}

} // namespace xelo

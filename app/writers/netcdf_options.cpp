#include "writers/netcdf_options.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unordered_map>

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
// bits, else double. An integer beyond 2^53 stays text as written: a double
// would change its digits (99999999999999999999 would read 1e+20), and the
// report's integer attributes are 32-bit. False when the number is out of
// double's range.
bool numberAttribute(const std::string& name, const std::string& number, NcAttribute& out) {
    constexpr long long kExactInDouble = 1LL << 53;
    const bool integral = number.find_first_of(".eE") == std::string::npos;
    errno = 0;
    if (integral) {
        const long long value = std::strtoll(number.c_str(), nullptr, 10);
        const bool fits = errno == 0;
        if (fits && value >= INT_MIN && value <= INT_MAX) {
            out = {name, NcType::Int, {}, {value}, {}};
            return true;
        }
        if (!fits || value > kExactInDouble || value < -kExactInDouble) {
            out = {name, NcType::Char, number, {}, {}};
            return true;
        }
        errno = 0;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE) return false;
    out = {name, NcType::Double, {}, {}, {value}};
    return true;
}

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF),
// or npos.
std::size_t invalidUtf8At(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            if (byte == 0xE0) low = 0xA0;
            if (byte == 0xED) high = 0x9F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0) low = 0x90;
            if (byte == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > text.size()) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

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

namespace {

// A character iterator that counts the bytes the JSON parser takes: where it
// stands when it reports a key or a value.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        ++*taken_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_;
    std::size_t* taken_;
};

// Takes the events of nlohmann/json's parser (its SAX interface) for one
// flat object of attributes, and words a refusal as the metadata's author
// reads it, with the byte where the fault is (counted from 1). Keys and
// values arrive as the parser reads them; the text itself tells where a
// value starts and what a faulty token was meant to be.
class MetadataEvents {
  public:
    MetadataEvents(std::string_view text, const std::size_t& taken)
        : text_(text), taken_(taken), names_(1024) {}

    std::vector<NcAttribute> read;
    std::string error;

    bool null() { return notANumberOrString(); }
    bool boolean(bool) { return notANumberOrString(); }
    bool number_integer(std::int64_t) { return number(); }
    bool number_unsigned(std::uint64_t) { return number(); }
    bool number_float(double, const std::string&) { return number(); }
    bool string(std::string& value) {
        if (state_ != State::Value) return notANumberOrString();
        read.push_back({std::move(name_), NcType::Char, std::move(value), {}, {}});
        valueEnd_ = taken_;
        state_ = State::Next;
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return notANumberOrString(); }
    bool start_object(std::size_t) {
        if (state_ != State::Start) return notANumberOrString();
        keysFrom_ = taken_;
        state_ = State::Keys;
        return true;
    }
    bool end_object() {
        objectEnd_ = taken_;
        state_ = State::Done;
        return true;
    }
    bool start_array(std::size_t) { return notANumberOrString(); }
    bool end_array() { return false; }
    bool key(std::string& name) {
        name_ = std::move(name);
        keyEnd_ = taken_;
        state_ = State::Value;
        // A name without its ':' is the parser's to refuse, as written.
        const std::size_t colon = spaceAfter(keyEnd_);
        if (colon >= text_.size() || text_[colon] != ':') return true;
        if (!checkName(name_, error)) return false;
        if (!firstOfItsName()) return fail("\"" + name_ + "\" is given twice", colon + 1);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& exception) {
        // The parser stops at a malformed byte of UTF-8 (or just past it).
        const std::size_t seen = std::min(position, text_.size());
        if (const std::size_t bad = invalidUtf8At(text_.substr(0, seen));
            bad != std::string_view::npos) {
            if (state_ == State::Value && text_[valueStart()] == '"')
                return fail("the value of \"" + name_ + "\" is not UTF-8", bad);
            return fail("the metadata is not UTF-8", bad);
        }
        switch (state_) {
        case State::Start:
            return fail("the metadata must be one JSON object", spaceAfter(0));
        case State::Keys:
            return keyError(keysFrom_, position);
        case State::Value: {
            const std::size_t colon = spaceAfter(keyEnd_);
            if (colon >= text_.size() || text_[colon] != ':')
                return fail("expected ':' after \"" + name_ + "\"", colon);
            const std::size_t start = valueStart();
            if (start < text_.size() && text_[start] == '"')
                return fail("malformed string for \"" + name_ + "\"", position - 1);
            // 406: a number beyond double's range.
            if (exception.id == 406)
                return fail("the number of \"" + name_ + "\" is out of range",
                            start + numberLength(start));
            return fail("the value of \"" + name_ + "\" must be a string or a number", start);
        }
        case State::Next: {
            const std::size_t after = spaceAfter(valueEnd_);
            if (after < text_.size() && text_[after] == ',') return keyError(after + 1, position);
            return fail("expected ',' or '}'", after);
        }
        case State::Done:
            break;
        }
        return fail("text after the JSON object", spaceAfter(objectEnd_));
    }

  private:
    enum class State { Start, Keys, Value, Next, Done };

    // Refuses with the byte at offset `at` (from 0) named.
    bool fail(const std::string& what, std::size_t at) {
        error = what + " (at byte " + std::to_string(at + 1) + ")";
        return false;
    }
    std::size_t spaceAfter(std::size_t at) const {
        while (at < text_.size() &&
               (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
            ++at;
        return at;
    }
    // Where the value of the current key starts: after its ':'.
    std::size_t valueStart() const {
        const std::size_t colon = spaceAfter(keyEnd_);
        return colon < text_.size() ? spaceAfter(colon + 1) : colon;
    }
    std::size_t numberLength(std::size_t start) const {
        return jsonNumberLength(text_.substr(std::min(start, text_.size())));
    }
    // A name was due from `from`: a quoted name that is malformed (refused
    // where the parser stopped in it), or something else.
    bool keyError(std::size_t from, std::size_t position) {
        const std::size_t at = spaceAfter(from);
        return fail("expected a quoted name",
                    at < text_.size() && text_[at] == '"' ? position - 1 : at);
    }
    bool notANumberOrString() {
        if (state_ == State::Start)
            return fail("the metadata must be one JSON object", spaceAfter(0));
        return fail("the value of \"" + name_ + "\" must be a string or a number", valueStart());
    }
    bool number() {
        if (state_ != State::Value) return notANumberOrString();
        const std::size_t start = valueStart();
        const std::size_t length = numberLength(start);
        NcAttribute attribute;
        if (!numberAttribute(name_, std::string(text_.substr(start, length)), attribute))
            return fail("the number of \"" + name_ + "\" is out of range", start + length);
        read.push_back(std::move(attribute));
        valueEnd_ = start + length;
        state_ = State::Next;
        return true;
    }

    std::string_view text_;
    const std::size_t& taken_;
    State state_ = State::Start;
    std::string name_;
    // The names read so far, by hash: open addressing over the indices
    // into `read` (the key being read is the next one), a few bytes a
    // name, so that a million names are checked without a million nodes.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = 0; // into `read`, plus 1; 0: free
    };
    std::vector<Slot> names_;

    // Whether name_ is new; remembers it. The table stays at most half
    // full, doubling as it fills.
    bool firstOfItsName() {
        if (2 * (named_ + 1) > names_.size()) {
            std::vector<Slot> larger(2 * names_.size());
            for (const Slot& slot : names_)
                if (slot.index != 0) place(larger, slot);
            names_ = std::move(larger);
        }
        const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(name_));
        const std::size_t mask = names_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = names_[at];
            if (slot.index == 0) break;
            if (slot.hash == hash && read[slot.index - 1].name == name_) return false;
        }
        place(names_, {hash, static_cast<std::uint32_t>(read.size() + 1)});
        ++named_;
        return true;
    }
    static void place(std::vector<Slot>& table, Slot slot) {
        const std::size_t mask = table.size() - 1;
        std::size_t at = slot.hash & mask;
        while (table[at].index != 0)
            at = (at + 1) & mask;
        table[at] = slot;
    }
    std::size_t named_ = 0;
    std::size_t keysFrom_ = 0, keyEnd_ = 0, valueEnd_ = 0, objectEnd_ = 0;
};

} // namespace

bool parseMetadataJson(std::string_view json, std::vector<NcAttribute>& attributes,
                       std::string& error) {
    std::size_t taken = 0;
    MetadataEvents events(json, taken);
    const char* first = json.data();
    const bool parsed = nlohmann::json::sax_parse(
        CountingIterator(first, &taken), CountingIterator(first + json.size(), &taken), &events);
    if (!parsed) {
        error = events.error.empty() ? "the metadata is not JSON" : std::move(events.error);
        return false;
    }
    if (attributes.empty()) {
        attributes = std::move(events.read);
        return true;
    }
    // By name, so that a million attributes merge in linear time. No
    // reserve(): its bucket count is computed with ceil, which clang calls
    // in the maths library, and the program loads none at start; the table
    // grows by its own policy instead.
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < attributes.size(); ++i)
        index.emplace(attributes[i].name, i);
    for (NcAttribute& attribute : events.read) {
        const auto [at, added] = index.emplace(attribute.name, attributes.size());
        if (added)
            attributes.push_back(std::move(attribute));
        else
            attributes[at->second] = std::move(attribute);
    }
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
        // A JSON string: its text, escapes resolved.
        const nlohmann::json quoted =
            nlohmann::json::parse(value.begin(), value.end(), nullptr, false);
        if (quoted.is_string()) {
            attribute = {name, NcType::Char, quoted.get<std::string>(), {}, {}};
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

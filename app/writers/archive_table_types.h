// The shapes of the archive format's reference tables, which the build
// writes (cmake/ArchiveTables.cmake) into archive_tables.h from the
// community's published tables (data/community-format/tables/).
#pragma once

#include <span>
#include <string_view>

namespace xelo::archive {

// A parameter's NetCDF type, as table R03 gives it.
enum class ParameterType : unsigned char { Float, Double, Short };

// A parameter's category in table R03: a core (c) or b parameter (b), or an
// intermediate one (ic, ib: raw counts, phases, voltages) that real-time
// files carry beside them.
enum class Category : unsigned char { Core, B, IntermediateCore, IntermediateB };

// One parameter of table R03: its local attributes, with the print formats
// and resolution of the community's real files (none where no real file
// holds the parameter: hasFormat is false).
struct ParameterRow {
    std::string_view name;
    std::string_view longName;
    std::string_view standardName; // empty: none
    std::string_view units;
    double fillValue;
    bool hasValidMin;
    double validMin;
    bool hasValidMax;
    double validMax;
    ParameterType type;
    Category category;
    bool spectrum;   // holds one value per wavelength: an extra N_VALUES dimension
    bool deprecated; // no longer to be written
    bool hasFormat;
    std::string_view cFormat;
    std::string_view fortranFormat;
    double resolution;
};

// One code of a code table (RD2, RP2, R06, R09, R16) and its label.
struct Code {
    std::string_view code;
    std::string_view label;
    bool deprecated;
};

// The parameter `name` of table R03, or null.
const ParameterRow* findParameter(std::string_view name);

// Whether `code` is a current (not deprecated) code of `table`.
bool isCode(std::span<const Code> table, std::string_view code);

} // namespace xelo::archive

namespace xelo::archive {

// The CDL of a file: the types of its variables, and how an attribute's
// value is given ("<+>" marks a value the data centre chooses).
enum class CdlType : unsigned char { CHAR, FLOAT, DOUBLE, INT };
enum class CdlValue : unsigned char { Text, Free, Float, Double, Int };

struct CdlAttribute {
    std::string_view name;
    CdlValue kind;
    std::string_view text; // Text; Free: what follows "<+>"
    double number;         // Float, Double, Int
};

struct CdlVariable {
    std::string_view name;
    CdlType type;
    int dimensionCount;
    std::string_view dimensions[4];
    std::span<const CdlAttribute> attributes;
};

// A global attribute, or a value the CDL fixes (//@ NAME = "value").
struct CdlGlobal {
    std::string_view name;
    std::string_view value;
};

} // namespace xelo::archive

// What a user asks of a NetCDF report beyond its data: the data model and
// the global attributes that only the user knows (institution, creator,
// platform, ...), from a JSON file and from the command line.
#pragma once

#include "writers/netcdf_schema.h"

#include <string>
#include <string_view>
#include <vector>

namespace xelo {

struct NetcdfOptions {
    NetcdfModel model = NetcdfModel::Netcdf4;
    // Global attributes, applied in this order, so that the command line wins
    // over the file; one named like an attribute of the report replaces it.
    std::vector<NcAttribute> fromFile;
    std::vector<NcAttribute> fromCommandLine;

    bool asksAnything() const {
        return model != NetcdfModel::Netcdf4 || !fromFile.empty() || !fromCommandLine.empty();
    }
};

// A name netCDF accepts for a user's attribute: an ASCII letter, then
// letters, digits and "_.@+-", at most 256 bytes. Names that begin with "_"
// belong to the library and are refused.
bool isNetcdfAttributeName(std::string_view name);

// Global attributes that the report computes from the data or that fix its
// structure; a user cannot set them. Null when `name` is not one; else why.
const char* computedAttributeReason(std::string_view name);

// Parses a flat JSON object of attributes ({"institution": "...", "id": 7})
// into `attributes`: strings become text, integers that fit 32 bits int, other
// numbers double. False with the reason in `error`.
bool parseMetadataJson(std::string_view json, std::vector<NcAttribute>& attributes,
                       std::string& error);

// Parses "NAME=VALUE" of --attribute: VALUE is a number when it is written
// as a JSON number ("42", "-1.5e3"), text otherwise ("0042", "abc"); a
// quoted JSON string ("\"42\"") is text. False with the reason in `error`.
bool parseAttributeAssignment(std::string_view text, NcAttribute& attribute, std::string& error);

// Adds `attribute` to `attributes`, replacing one of the same name.
void setAttribute(std::vector<NcAttribute>& attributes, NcAttribute attribute);

} // namespace xelo

// The netCDF C library, loaded the first time a NetCDF report is written, so
// that a run that writes none does not load it and the dozens of libraries
// it depends on (several milliseconds at every start of a program).
#pragma once

#include <netcdf.h>
#include <netcdf_mem.h>

#include <string>

namespace xelo {

// The functions of the library that the NetCDF writer calls.
struct NetcdfApi {
    decltype(&::nc_abort) abort;
    decltype(&::nc_close) close;
    decltype(&::nc_create) create;
    decltype(&::nc_def_dim) def_dim;
    decltype(&::nc_def_grp) def_grp;
    decltype(&::nc_def_var) def_var;
    decltype(&::nc_enddef) enddef;
    decltype(&::nc_put_att_double) put_att_double;
    decltype(&::nc_put_att_longlong) put_att_longlong;
    decltype(&::nc_put_att_text) put_att_text;
    decltype(&::nc_put_var_double) put_var_double;
    decltype(&::nc_put_var_float) put_var_float;
    decltype(&::nc_put_var_longlong) put_var_longlong;
    decltype(&::nc_put_var_schar) put_var_schar;
    decltype(&::nc_put_var_text) put_var_text;
    decltype(&::nc_put_vara_double) put_vara_double;
    decltype(&::nc_put_vara_float) put_vara_float;
    decltype(&::nc_put_vara_longlong) put_vara_longlong;
    decltype(&::nc_put_vara_schar) put_vara_schar;
    decltype(&::nc_put_vara_text) put_vara_text;
    decltype(&::nc_set_fill) set_fill;
    decltype(&::nc_strerror) strerror;
    // The in-memory mode (writing a report without a file, for the fuzz
    // target and the tests): null where the library lacks it.
    decltype(&::nc_create_mem) create_mem;
    decltype(&::nc_close_memio) close_memio;
};

// The library's functions, loaded at the first call; null with the loader's
// reason in `error` when the library or one of its functions is missing.
const NetcdfApi* loadNetcdf(std::string& error);

// The loaded functions; only after loadNetcdf() succeeded.
const NetcdfApi& nc();

} // namespace xelo

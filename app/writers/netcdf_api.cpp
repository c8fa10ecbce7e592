/*
 * Opens the netCDF shared library on the first loadNetcdf call and fills the single NetcdfApi
 * table by symbol lookup. The outcome is kept in a function-local static, so later calls return
 * the same table or the same reason without trying again.
 */
#ifdef XELO_HAVE_NETCDF

#include "writers/netcdf_api.h"

#include <dlfcn.h>

namespace xelo {
namespace {

NetcdfApi gApi{};

template <class Function> bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Loads the library once; the reason it could not, or empty.
std::string loadOnce() {
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than at a
    // later call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* library = dlopen(XELO_NETCDF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        return why ? why : "cannot load " XELO_NETCDF_SONAME;
    }
    NetcdfApi& a = gApi;
    // The && chain stops at the first missing name. Pointers bound before it stay set, but
    // loadNetcdf then returns null and never hands out the table.
    const bool bound =
        bind(library, "nc_abort", a.abort) && bind(library, "nc_close", a.close) &&
        bind(library, "nc_create", a.create) && bind(library, "nc_def_dim", a.def_dim) &&
        bind(library, "nc_def_grp", a.def_grp) && bind(library, "nc_def_var", a.def_var) &&
        bind(library, "nc_enddef", a.enddef) &&
        bind(library, "nc_put_att_double", a.put_att_double) &&
        bind(library, "nc_put_att_longlong", a.put_att_longlong) &&
        bind(library, "nc_put_att_text", a.put_att_text) &&
        bind(library, "nc_put_var_double", a.put_var_double) &&
        bind(library, "nc_put_var_float", a.put_var_float) &&
        bind(library, "nc_put_var_longlong", a.put_var_longlong) &&
        bind(library, "nc_put_var_schar", a.put_var_schar) &&
        bind(library, "nc_put_var_text", a.put_var_text) &&
        bind(library, "nc_put_vara_double", a.put_vara_double) &&
        bind(library, "nc_put_vara_float", a.put_vara_float) &&
        bind(library, "nc_put_vara_longlong", a.put_vara_longlong) &&
        bind(library, "nc_put_vara_schar", a.put_vara_schar) &&
        bind(library, "nc_put_vara_text", a.put_vara_text) &&
        bind(library, "nc_set_fill", a.set_fill) && bind(library, "nc_strerror", a.strerror);
    if (!bound) return XELO_NETCDF_SONAME " lacks a function the NetCDF writer needs";
    // The in-memory pair is optional: if either function is missing, both are cleared, so callers
    // can test one pointer for both.
    if (!bind(library, "nc_create_mem", a.create_mem) ||
        !bind(library, "nc_close_memio", a.close_memio)) {
        a.create_mem = nullptr;
        a.close_memio = nullptr;
    }
    return {};
}

} // namespace

const NetcdfApi* loadNetcdf(std::string& error) {
    static const std::string failure = loadOnce();
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &gApi;
}

// Returns the table without loading it, so its pointers are null until a call to loadNetcdf has
// succeeded.
const NetcdfApi& nc() {
    return gApi;
}

} // namespace xelo

#endif

# JSON is read with nlohmann/json (Debian's nlohmann-json3-dev): header-only,
# so every tree takes it, the Windows cross trees too. Code that reads JSON
# links the target xelo_json and includes <nlohmann/json.hpp>.
#
# JSON_NO_IO leaves out the library's stream operators: the programs read
# and write with C streams and link none of the iostream machinery.
add_library(xelo_json INTERFACE)
target_compile_definitions(xelo_json INTERFACE JSON_NO_IO)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.9 REQUIRED CONFIG)
  target_link_libraries(xelo_json INTERFACE nlohmann_json::nlohmann_json)
else()
  # A cross build looks outside its target's root for the host's copy, and
  # sees only it: a folder of the build tree links to /usr/include/nlohmann,
  # so that no other header of the host enters the cross build (as it would
  # with /usr/include itself on the include path).
  find_path(XELO_NLOHMANN_JSON_ROOT nlohmann/json.hpp
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT XELO_NLOHMANN_JSON_ROOT)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev "
      "(tools/install-deps.sh)")
  endif()
  set(_xelo_json_staged ${PROJECT_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${_xelo_json_staged})
  file(CREATE_LINK ${XELO_NLOHMANN_JSON_ROOT}/nlohmann ${_xelo_json_staged}/nlohmann SYMBOLIC)
  target_include_directories(xelo_json SYSTEM INTERFACE ${_xelo_json_staged})
endif()

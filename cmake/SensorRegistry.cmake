# The sensors of the registry (library/sensor_registry.h) for the build:
# XELO_LIBRARY_SENSOR_TAGS, the tags of the sensors this library decodes, in
# the registry's order, and XELO_LIBRARY_SENSOR_NAMES, their names (which
# spell the decoders' exports).
file(READ ${PROJECT_SOURCE_DIR}/library/sensor_registry.h _xelo_registry)
string(REGEX MATCH "#define XELO_LIBRARY_SENSORS\\(X\\)[^\n]*\n([^\n]*\\\\\n)*[^\n]*\n"
  _xelo_library_block "${_xelo_registry}")
string(REGEX MATCHALL "X\\([A-Za-z0-9_]+, \"[a-z0-9_]+\"\\)" _xelo_entries "${_xelo_library_block}")
set(XELO_LIBRARY_SENSOR_TAGS)
set(XELO_LIBRARY_SENSOR_NAMES)
foreach(entry IN LISTS _xelo_entries)
  string(REGEX REPLACE ".*\"([a-z0-9_]+)\".*" "\\1" tag "${entry}")
  string(REGEX REPLACE "X\\(([A-Za-z0-9_]+),.*" "\\1" name "${entry}")
  list(APPEND XELO_LIBRARY_SENSOR_TAGS ${tag})
  list(APPEND XELO_LIBRARY_SENSOR_NAMES ${name})
endforeach()
if(NOT XELO_LIBRARY_SENSOR_TAGS)
  message(FATAL_ERROR "no sensor read from library/sensor_registry.h")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/library/sensor_registry.h)

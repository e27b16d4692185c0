# Targets of shadecast-expand, included from the top-level CMakeLists.txt.

# The version it prints is the derive crate's, from its manifest (or the workspace's, which the
# crate inherits with `version.workspace = true`).
set(_sc_root ${CMAKE_CURRENT_LIST_DIR}/../..)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_sc_root}/shadecast-derive/Cargo.toml ${_sc_root}/Cargo.toml)
file(READ ${_sc_root}/shadecast-derive/Cargo.toml _sc_manifest)
if(_sc_manifest MATCHES "\nversion *= *\"([^\"]+)\"")
  set(SHADECAST_VERSION ${CMAKE_MATCH_1})
else()
  file(READ ${_sc_root}/Cargo.toml _sc_manifest)
  if(NOT _sc_manifest MATCHES "\\[workspace\\.package\\][^[]*\nversion *= *\"([^\"]+)\"")
    message(FATAL_ERROR "no version in shadecast-derive/Cargo.toml or the workspace's Cargo.toml")
  endif()
  set(SHADECAST_VERSION ${CMAKE_MATCH_1})
endif()

# What the tool is made of besides main, so that the tests can link it too.
add_library(shadecast_expand_parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/derive_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/explain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rustfmt.cpp)
target_include_directories(shadecast_expand_parts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(shadecast_expand_parts PUBLIC shadecast_core)

add_executable(shadecast-expand ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_definitions(shadecast-expand PRIVATE SHADECAST_VERSION="${SHADECAST_VERSION}")
target_link_libraries(shadecast-expand PRIVATE shadecast_expand_parts shadecast_items)

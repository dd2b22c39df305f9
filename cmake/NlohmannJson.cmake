# nlohmann's JSON parser (Debian's nlohmann-json3-dev), header-only, as the target
# nlohmann_json::nlohmann_json for every directory of the tree.
#
# A native build takes Debian's CMake package. A cross build for Windows finds no package under
# its MinGW root, and must not see the host's /usr/include (its C library headers are Linux's):
# it gets a folder of its own that holds only a link to the parser's headers.
if(TARGET nlohmann_json::nlohmann_json)
    return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3.10 REQUIRED GLOBAL)
    return()
endif()
find_path(TESSALY_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TESSALY_NLOHMANN_JSON_ROOT)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/deps.sh)")
endif()
set(tessaly_json_include ${CMAKE_BINARY_DIR}/nlohmann_json/include)
file(REMOVE_RECURSE ${tessaly_json_include})
file(MAKE_DIRECTORY ${tessaly_json_include})
file(CREATE_LINK ${TESSALY_NLOHMANN_JSON_ROOT}/nlohmann ${tessaly_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${tessaly_json_include})

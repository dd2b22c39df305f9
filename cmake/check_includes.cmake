# Fails the configure when a source under `dir` climbs out of its layer's include root: an include
# relative to the file ("../cycle/x.h") or through a folder's parent ("window/../cycle/x.h")
# would reach any folder, because the roots hold links to the real folders.
function(tessaly_check_includes dir)
    file(GLOB_RECURSE sources ${dir}/*.h ${dir}/*.cpp)
    set(bad "")
    foreach(source IN LISTS sources)
        file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH name ${dir} ${source})
            string(APPEND bad "\n  ${name}: ${line}")
        endforeach()
    endforeach()
    if(bad)
        message(FATAL_ERROR "includes that leave their layer's include root:${bad}")
    endif()
endfunction()

# As a test: cmake -DDIR=<src> -P check_includes.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DIR)
    tessaly_check_includes(${DIR})
endif()

# One warning set for every target of the project; ST_WERROR turns them into errors (CI does).
add_library(st_warnings INTERFACE)
target_compile_options(st_warnings INTERFACE -Wall -Wextra -Wpedantic -Wswitch -Wnon-virtual-dtor
                                             -Woverloaded-virtual -Wno-unused-parameter)
if(ST_WERROR)
  target_compile_options(st_warnings INTERFACE -Werror)
endif()

if(ST_SANITIZE)
  add_compile_options(-fsanitize=${ST_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ST_SANITIZE})
endif()

# st_library(name SOURCES ... LIBS ...): a static library of the project, includes from the root.
function(st_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE st_warnings)
endfunction()

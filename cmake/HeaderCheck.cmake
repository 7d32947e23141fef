# Every header of the program and of Kestrin compiled alone, each as the
# only include of a translation unit of its own. A header that leans on what
# its includers happen to include before it fails here, as it fails in a
# build that compiles each source on its own (VARDEX_UNITY=OFF, what a
# packager or an IDE gets), which the batched builds of ./test.sh and
# ./run.sh would otherwise hide. The sources are generated into the build
# folder; the target is never batched, so each header really is alone.
set(vardex_header_folders kestrin)
foreach(group ${VARDEX_LAYERS})
  separate_arguments(peers UNIX_COMMAND "${group}")
  list(APPEND vardex_header_folders ${peers})
endforeach()
set(vardex_header_globs)
foreach(dir ${vardex_header_folders})
  list(APPEND vardex_header_globs ${PROJECT_SOURCE_DIR}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE vardex_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${vardex_header_globs})
list(SORT vardex_headers)

set(vardex_header_check_dir ${CMAKE_BINARY_DIR}/header-check)
set(vardex_header_check_sources)
foreach(header ${vardex_headers})
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(source ${vardex_header_check_dir}/${name}.cpp)
  # Written only when its text changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
  list(APPEND vardex_header_check_sources ${source})
endforeach()

add_library(vardex_header_check OBJECT ${vardex_header_check_sources})
# The include folders and Qt the program's own sources get, without waiting
# for the layers' libraries: the check compiles alongside them.
target_include_directories(vardex_header_check PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(vardex_header_check PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport
                                                  Qt6::SerialPort)
set_target_properties(vardex_header_check PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

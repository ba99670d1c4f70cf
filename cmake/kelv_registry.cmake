# kelv_registry(<target> LIBS <library targets...> [DIRS <source folders...>])
#
# Gives <target> (an executable) the program's registry of tunables and its
# constant catalogue: kelv_tunegen scans the sources of every listed library
# (its SOURCE_DIR, recursively: .cpp, .hpp, .h, .wgsl) and of every extra
# folder, and writes one C++ source defining kelv_tune::TUNABLES and
# kelv_tune::CONSTANTS, which is compiled into <target>. The generated source
# names every tunable cell, so the linker keeps each object file that declares
# one even inside a static library. Libraries that do not exist (yet) are
# skipped; the listed ones are linked into <target>. The catalogue lists the
# folders, then the libraries, in the order given.
#
# kelv_program_registry(<target> [WITH_OWN_SOURCES]) does this for the whole
# program: every library from the top down, after the target's own sources
# when WITH_OWN_SOURCES is given.


function(kelv_registry target)
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS" ${ARGN})
  set(dirs ${ARG_DIRS})
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib})
      get_target_property(dir ${lib} SOURCE_DIR)
      list(APPEND dirs ${dir})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()

  set(list_text "")
  set(files_all "")
  foreach(dir ${dirs})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.hpp ${dir}/*.h ${dir}/*.wgsl)
    list(SORT files)
    string(APPEND list_text "@${dir}\n")
    foreach(f ${files})
      string(APPEND list_text "${f}\n")
    endforeach()
    list(APPEND files_all ${files})
  endforeach()

  set(expected ${PROJECT_SOURCE_DIR}/src/kelv-tune/expected_shader_constants.txt)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_registry.list)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_registry.cpp)
  file(GENERATE OUTPUT ${list_file} CONTENT "${list_text}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND kelv_tunegen --root ${PROJECT_SOURCE_DIR} --list ${list_file}
            --expected ${expected} --out ${out}
    DEPENDS kelv_tunegen ${list_file} ${expected} ${files_all}
    COMMENT "Generating the tunable registry and constant catalogue of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE kelv_tune)
endfunction()

function(kelv_program_registry target)
  cmake_parse_arguments(ARG "WITH_OWN_SOURCES" "" "" ${ARGN})
  set(own "")
  if(ARG_WITH_OWN_SOURCES)
    get_target_property(own ${target} SOURCE_DIR)
  endif()
  kelv_registry(${target} DIRS ${own}
    LIBS kelvview kelv_sim kelv_audio kelv_gpu kelv_tune kelv_data)
endfunction()

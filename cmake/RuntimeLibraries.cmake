# Libraries the game opens at run time instead of linking (libcurl, SDL_mixer, FFmpeg).
#
# pl_runtime_library(VAR "CANDIDATES" STEM) finds the library named lib<STEM>.so among the
# CANDIDATES (full paths from find_package / pkg-config), reads its soname and sets VAR to it in
# the parent scope. The soname goes to the code as a compile definition (the name dlopen asks
# for) and, with the Debian package that holds it, to PL_RUNTIME_SONAMES / PL_RUNTIME_DEPENDS
# for the package's Depends (a dependency scan of the executable cannot see these).

find_program(PL_OBJDUMP NAMES objdump ${CMAKE_OBJDUMP})
find_program(PL_DPKG_QUERY NAMES dpkg-query)

function(pl_runtime_library var candidates stem)
  set(file "")
  foreach(c IN LISTS candidates)
    get_filename_component(name "${c}" NAME)
    if(name STREQUAL "lib${stem}.so")
      set(file "${c}")
      break()
    endif()
  endforeach()
  if(NOT file)
    find_library(PL_LIB_${stem} NAMES ${stem})
    set(file "${PL_LIB_${stem}}")
  endif()
  if(NOT file OR NOT EXISTS "${file}")
    message(FATAL_ERROR "cannot find the library lib${stem}.so the game opens at run time")
  endif()
  get_filename_component(real "${file}" REALPATH)
  set(soname "")
  if(PL_OBJDUMP)
    execute_process(COMMAND ${PL_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET)
    string(REGEX MATCH "SONAME +([^ \n]+)" _ "${dump}")
    set(soname "${CMAKE_MATCH_1}")
  endif()
  if(NOT soname)
    message(FATAL_ERROR "cannot read the soname of ${real} (is objdump installed?)")
  endif()
  set(${var} "${soname}" PARENT_SCOPE)

  # The Debian package holding the soname's file, for the package's Depends.
  get_filename_component(dir "${file}" DIRECTORY)
  set(package "")
  if(PL_DPKG_QUERY)
    execute_process(COMMAND ${PL_DPKG_QUERY} -S "${dir}/${soname}" OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCH "^([^:,]+)" package "${owner}")
  endif()
  set(sonames ${PL_RUNTIME_SONAMES} ${soname})
  set(PL_RUNTIME_SONAMES "${sonames}" CACHE INTERNAL "sonames the game opens at run time")
  if(NOT package)
    set(shown "-")
  else()
    set(shown "${package}")
  endif()
  set(packages ${PL_RUNTIME_SONAME_PACKAGES} ${shown})
  set(PL_RUNTIME_SONAME_PACKAGES "${packages}" CACHE INTERNAL "the package of each soname, or -")
  if(package)
    set(depends ${PL_RUNTIME_DEPENDS} ${package})
    list(REMOVE_DUPLICATES depends)
    set(PL_RUNTIME_DEPENDS "${depends}" CACHE INTERNAL "Debian packages of the run-time libraries")
  else()
    message(WARNING "no Debian package holds ${dir}/${soname}; the package's Depends will miss it")
  endif()
endfunction()

# Each configure starts the lists afresh.
set(PL_RUNTIME_SONAMES "" CACHE INTERNAL "")
set(PL_RUNTIME_DEPENDS "" CACHE INTERNAL "")
set(PL_RUNTIME_SONAME_PACKAGES "" CACHE INTERNAL "")
set(PL_RUNTIME_DEPENDS_FILE "${CMAKE_BINARY_DIR}/runtime-depends.txt")

# Removes what `cmake --install` of a build directory puts in place, under
# $DESTDIR when that is set, as `make install` does:
#
#   DESTDIR=... cmake -DBUILD_DIR=build -P cmake/Uninstall.cmake
#
# The install rules themselves say what that is: they are run into a private
# staging directory, and every file found there is removed from its real
# place.  Of the directories, only the program's own ones (those named
# "pentari" and what lies in them) are removed, and only once empty; shared
# ones such as share/applications stay.
if(NOT BUILD_DIR)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build directory> -P Uninstall.cmake")
endif()

get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
string(RANDOM LENGTH 12 stage_name)
set(stage "${BUILD_DIR}/uninstall-stage-${stage_name}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
  OUTPUT_QUIET
  RESULT_VARIABLE staged)
if(NOT staged EQUAL 0)
  file(REMOVE_RECURSE "${stage}")
  message(FATAL_ERROR "could not list the installed files: build ${BUILD_DIR} first")
endif()

file(GLOB_RECURSE installed_files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
file(GLOB_RECURSE installed_dirs LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
file(REMOVE_RECURSE "${stage}")

foreach(file IN LISTS installed_files)
  set(target "$ENV{DESTDIR}/${file}")
  if(EXISTS "${target}" OR IS_SYMLINK "${target}")
    message(STATUS "Removing: ${target}")
    file(REMOVE "${target}")
  endif()
endforeach()

# The deepest first, so that a directory is empty once its own ones are gone.
# Which ones are the program's own is seen below the prefix, whatever its name.
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" prefix_entry REGEX "^CMAKE_INSTALL_PREFIX:")
string(REGEX REPLACE "^[^=]*=/*" "" prefix "${prefix_entry}")
list(REMOVE_ITEM installed_dirs ${installed_files})
list(SORT installed_dirs ORDER DESCENDING)
foreach(dir IN LISTS installed_dirs)
  set(target "$ENV{DESTDIR}/${dir}")
  file(RELATIVE_PATH below_prefix "/${prefix}" "/${dir}")
  if(below_prefix MATCHES "(^|/)pentari(/|$)" AND IS_DIRECTORY "${target}")
    # rmdir leaves a directory that still holds anything, hidden files included.
    execute_process(COMMAND rmdir "${target}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept EQUAL 0)
      message(STATUS "Removing: ${target}")
    endif()
  endif()
endforeach()

# The uninstall target: removes what the last `cmake --install` of this build
# put in place (install_manifest.txt), except files that no longer hold what
# it wrote, then the folders that install made and that are left empty.
#
#   cmake -DTINDREL_BUILD_DIR=BUILD -P cmake/Uninstall.cmake
set(manifest "${TINDREL_BUILD_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing (run cmake --install first)")
endif()
file(STRINGS "${manifest}" files)

set(written "")
if(EXISTS "${TINDREL_BUILD_DIR}/install_contents.txt")
  file(STRINGS "${TINDREL_BUILD_DIR}/install_contents.txt" written)
endif()
set(made "")
if(EXISTS "${TINDREL_BUILD_DIR}/install_folders.txt")
  file(STRINGS "${TINDREL_BUILD_DIR}/install_folders.txt" made)
endif()

foreach(file IN LISTS files)
  if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
    continue()
  endif()
  if(NOT IS_SYMLINK "${file}")
    file(SHA256 "${file}" hash)
    list(FIND written "${hash} ${file}" found)
    if(found EQUAL -1)
      message(STATUS "Kept (changed since it was installed): ${file}")
      continue()
    endif()
  endif()
  message(STATUS "Removing: ${file}")
  file(REMOVE "${file}")
endforeach()

# The folders the install made, deepest first (a folder sorts before those
# inside it), each if nothing is left in it: one the user or another program
# has put something in since stays, and so do the folders around it.
set(candidates ${made})
list(REMOVE_DUPLICATES candidates)
list(SORT candidates ORDER DESCENDING)
foreach(folder IN LISTS candidates)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT left)
      message(STATUS "Removing folder: ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()

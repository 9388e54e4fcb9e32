# Run by `cmake --install` twice: first (TINDREL_INSTALL_STEP=before), before
# anything is put in place, to note which folders of the install's
# destinations are missing; last (after), to note what each installed file
# holds. The uninstall target reads both: it removes only files that still
# hold what this install wrote (another install, or the user, may have
# replaced one since), and only the folders this install made, once empty.
#
# Expects TINDREL_INSTALL_STEP and TINDREL_BUILD_DIR; the record lives in the
# build folder beside install_manifest.txt.
set(folders_record "${TINDREL_BUILD_DIR}/install_folders.txt")
set(contents_record "${TINDREL_BUILD_DIR}/install_contents.txt")

if(TINDREL_INSTALL_STEP STREQUAL "before")
  # Every destination the install scripts name, as they name it.
  file(GLOB_RECURSE scripts "${TINDREL_BUILD_DIR}/cmake_install.cmake")
  set(destinations "")
  foreach(script IN LISTS scripts)
    file(STRINGS "${script}" lines REGEX "DESTINATION \"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*DESTINATION \"([^\"]+)\".*" "\\1" destination "${line}")
      string(CONFIGURE "${destination}" destination)
      list(APPEND destinations "$ENV{DESTDIR}${destination}")
    endforeach()
  endforeach()
  set(missing "")
  foreach(folder IN LISTS destinations)
    cmake_path(NORMAL_PATH folder)
    string(REGEX REPLACE "/$" "" folder "${folder}")
    while(folder AND NOT EXISTS "${folder}")
      list(APPEND missing "${folder}")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  # An install over an earlier one from this build finds the folders that one
  # made; they are still this build's to remove.
  if(EXISTS "${folders_record}")
    file(STRINGS "${folders_record}" earlier)
    foreach(folder IN LISTS earlier)
      if(IS_DIRECTORY "${folder}")
        list(APPEND missing "${folder}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES missing)
  string(REPLACE ";" "\n" missing "${missing}")
  file(WRITE "${folders_record}" "${missing}\n")
elseif(TINDREL_INSTALL_STEP STREQUAL "after")
  set(contents "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
      file(SHA256 "${file}" hash)
      string(APPEND contents "${hash} ${file}\n")
    endif()
  endforeach()
  file(WRITE "${contents_record}" "${contents}")
else()
  message(FATAL_ERROR "TINDREL_INSTALL_STEP must be before or after")
endif()

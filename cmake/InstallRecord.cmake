# Run by `cmake --install` twice: first (TINDREL_INSTALL_STEP=before), before
# anything is put in place, to note which of the folders the install may make
# are missing; last (after), to keep of those the ones it did make, and to
# note what each installed file holds. The uninstall target reads both: it
# removes only files that still hold what this install wrote (another
# install, or the user, may have replaced one since), and only the folders
# this install made, once empty.
#
# Expects TINDREL_INSTALL_STEP and TINDREL_BUILD_DIR; the record lives in the
# build folder beside install_manifest.txt.
set(folders_record "${TINDREL_BUILD_DIR}/install_folders.txt")
set(contents_record "${TINDREL_BUILD_DIR}/install_contents.txt")

if(TINDREL_INSTALL_STEP STREQUAL "before")
  # Every destination the install scripts name, as they name it, and every
  # folder a directory install copies into one: a destination that exists
  # already may still get new folders inside it.
  file(GLOB_RECURSE scripts "${TINDREL_BUILD_DIR}/cmake_install.cmake")
  set(destinations "")
  foreach(script IN LISTS scripts)
    file(STRINGS "${script}" lines REGEX "DESTINATION \"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE ".*DESTINATION \"([^\"]+)\".*" "\\1" destination "${line}")
      string(CONFIGURE "${destination}" destination)
      list(APPEND destinations "$ENV{DESTDIR}${destination}")
    endforeach()
    file(READ "${script}" text)
    string(REGEX MATCHALL "DESTINATION \"[^\"]+\" TYPE DIRECTORY FILES[ \t\n]+(\"[^\"]+\"[ \t\n]*)+"
           directory_installs "${text}")
    foreach(directory_install IN LISTS directory_installs)
      string(REGEX REPLACE "^DESTINATION \"([^\"]+)\".*" "\\1" destination "${directory_install}")
      string(CONFIGURE "${destination}" destination)
      string(REGEX REPLACE "^[^\n]* FILES[ \t\n]+" "" sources "${directory_install}")
      string(REGEX MATCHALL "\"[^\"]+\"" sources "${sources}")
      foreach(source IN LISTS sources)
        string(REGEX REPLACE "^\"(.*)\"$" "\\1" source "${source}")
        # "folder/" copies what the folder holds, "folder" the folder itself.
        set(into "$ENV{DESTDIR}${destination}")
        if(NOT source MATCHES "/$")
          cmake_path(GET source FILENAME name)
          string(APPEND into "/${name}")
          list(APPEND destinations "${into}")
        endif()
        file(GLOB_RECURSE inside LIST_DIRECTORIES true RELATIVE "${source}" "${source}/*")
        foreach(entry IN LISTS inside)
          if(IS_DIRECTORY "${source}/${entry}")
            list(APPEND destinations "${into}/${entry}")
          endif()
        endforeach()
      endforeach()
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
  # Of the folders that were missing, those the install made; one it left
  # out (an excluded folder) is not its to remove should someone make it later.
  file(STRINGS "${folders_record}" missing)
  set(made "")
  foreach(folder IN LISTS missing)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
  string(REPLACE ";" "\n" made "${made}")
  file(WRITE "${folders_record}" "${made}\n")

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

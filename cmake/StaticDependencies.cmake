# Lets a program link some of the libraries behind pkg-config's imported
# targets statically. The screen saver is started afresh at every activation
# and judged by how soon it shows something; the dynamic loader's mapping,
# binding and relocating of a score of libraries (ICU's above all) is most of
# what it spends before main. A target asks for it by setting its property
# TINDREL_STATIC_DEPENDENCIES; every other target links the shared libraries
# as before.
#
# Only libraries that no shared library left in the program loads again, so
# that none is in the process twice: Debian ships no static HarfBuzz, and
# FreeType, GLib and what they load stay shared beside it. All of them or
# none: where one lacks its archive, a program with some linked in would load
# the rest shared, and with them a second copy of those it has (or copy ICU's
# whole data table at every start), so then every program links them shared.
# The licences of those linked statically allow it: ICU's, the MIT-style ones
# of fontconfig, expat, pixman and the X libraries, and cairo's MPL choice.
set(TINDREL_STATIC_LIBRARY_NAMES
    icui18n icuuc icudata fontconfig expat cairo pixman-1
    X11 xcb xcb-shm xcb-render Xrender Xext Xau Xdmcp)

set(TINDREL_STATIC_LINKING ON)
foreach(name IN LISTS TINDREL_STATIC_LIBRARY_NAMES)
  string(MAKE_C_IDENTIFIER "TINDREL_STATIC_${name}" variable)
  find_library(${variable} NAMES lib${name}.a)
  mark_as_advanced(${variable})
  if(NOT ${variable})
    set(TINDREL_STATIC_LINKING OFF)
  endif()
endforeach()
if(NOT TINDREL_STATIC_LINKING)
  message(STATUS "Not every static archive the screen saver links in is installed: it links them shared")
endif()

# tindrel_allow_static_linking(TARGET PREFIX): TARGET is the imported target
# pkg_check_modules(PREFIX ... IMPORTED_TARGET) made.
function(tindrel_allow_static_linking target prefix)
  if(NOT TINDREL_STATIC_LINKING)
    return()
  endif()
  set(static_items)
  foreach(name IN LISTS ${prefix}_STATIC_LIBRARIES)
    set(item ${name})
    if(name IN_LIST TINDREL_STATIC_LIBRARY_NAMES)
      string(MAKE_C_IDENTIFIER "TINDREL_STATIC_${name}" variable)
      set(item ${${variable}})
    endif()
    # The archives come in the order the linker needs them (users before
    # what they use); a name seen again keeps only its last place.
    list(REMOVE_ITEM static_items ${item})
    list(APPEND static_items ${item})
  endforeach()
  get_target_property(shared_items ${target} INTERFACE_LINK_LIBRARIES)
  string(REPLACE ";" "$<SEMICOLON>" static_items "${static_items}")
  string(REPLACE ";" "$<SEMICOLON>" shared_items "${shared_items}")
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES
    "$<IF:$<BOOL:$<TARGET_PROPERTY:TINDREL_STATIC_DEPENDENCIES>>,${static_items},${shared_items}>")
endfunction()

# Every library target includes headers through an include root of its own, a
# folder under the build tree that holds links to its own folders (or headers)
# under src/ and nothing else. A target therefore sees its own headers and those
# of the targets it links, and no others: an area that includes src/app or
# src/host, or an area it does not link, fails to compile ("No such file").
#
#   quellorn_include_root(<target> [FOLDERS <folder>...] [HEADERS <folder>...] [FILES <file>...]
#                                  [EXCEPT <file>...])
#
# All paths are relative to src/, as the includes spell them ("fs", "services/cli_registry").
#   FOLDERS  folders that belong to the target whole, subfolders included;
#   HEADERS  folders whose top-level headers belong to the target while their
#            subfolders belong to other targets (a new header is picked up by the next build);
#   FILES    single headers, for a target built from a few files of a shared folder;
#   EXCEPT   headers of a HEADERS folder that belong to another target.

function(_quellorn_link_into_root source link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL source)
      return()
    endif()
    file(REMOVE ${link})
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${link} SYMBOLIC)
endfunction()

function(quellorn_include_root target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;HEADERS;FILES;EXCEPT")
  set(src ${CMAKE_SOURCE_DIR}/src)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})

  set(entries ${arg_FOLDERS} ${arg_FILES})
  foreach(folder ${arg_HEADERS})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${src} ${src}/${folder}/*.hpp)
    list(APPEND entries ${headers})
  endforeach()
  if(arg_EXCEPT)
    list(REMOVE_ITEM entries ${arg_EXCEPT})
  endif()
  foreach(entry ${entries})
    if(NOT EXISTS ${src}/${entry})
      message(FATAL_ERROR "include root of ${target}: src/${entry} does not exist")
    endif()
    _quellorn_link_into_root(${src}/${entry} ${root}/${entry})
  endforeach()

  # A link left by an earlier configuration would let the target see what it no longer owns.
  file(GLOB_RECURSE existing LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry ${existing})
    if(IS_SYMLINK ${root}/${entry} AND NOT entry IN_LIST entries)
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

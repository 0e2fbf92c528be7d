# Fails when a library of the project includes a header of, or links, a
# library above it. Run as: cmake -DROOT=<source folder> -P CheckLayers.cmake
#
# Each folder below is one library (store/ holds four); a folder may use
# only the folders listed after it. The program's executables and the tests
# sit above them all and are not checked.
set(layers
  "platform/core:"
  "platform:platform/core"
  "store/engine:platform/core"
  "store/sync:store/engine,platform/core"
  "store/datasets:store/engine,platform,platform/core"
  "store/controls:store/datasets,store/engine,platform,platform/core"
  "settings:platform,platform/core"
  "translation:platform,platform/core"
  "app:store/controls,store/datasets,store/engine,settings,translation,platform,platform/core"
  "dialogs:app,store/controls,store/datasets,store/engine,settings,translation,platform,platform/core"
)

cmake_policy(VERSION 3.20)

# Headers a folder may not include although their folder is below it: the
# settings and the translation component know windows only through the
# property layer (and the settings through SavedWindows.h).
set(forbidden_settings Forms.h Placement.h)
set(forbidden_translation Forms.h Placement.h)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(folders)
foreach(layer IN LISTS layers)
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(allowed "")
  if(n GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  list(APPEND folders ${folder})
  set(allowed_${folder} ${allowed})
  # Which folder each header belongs to.
  file(GLOB headers RELATIVE ${ROOT}/${folder} ${ROOT}/${folder}/*.h)
  foreach(h IN LISTS headers)
    if(DEFINED home_${h})
      message(FATAL_ERROR "${h} is in both ${home_${h}} and ${folder}: the check needs one home per header name")
    endif()
    set(home_${h} ${folder})
  endforeach()
  # Which folder each library belongs to.
  if(EXISTS ${ROOT}/${folder}/CMakeLists.txt)
    file(READ ${ROOT}/${folder}/CMakeLists.txt text)
    string(REGEX MATCHALL "add_library\\([^)]*\\)" blocks "${text}")
    set(library_sources_${folder} "${blocks}")
    string(REGEX MATCHALL "add_library\\([A-Za-z0-9_-]+" libs "${text}")
    foreach(l IN LISTS libs)
      string(REPLACE "add_library(" "" l "${l}")
      set(lib_${l} ${folder})
      list(APPEND libs_${folder} ${l})
    endforeach()
  endif()
endforeach()

set(faults)
foreach(folder IN LISTS folders)
  # Includes of the folder's own sources.
  file(GLOB sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    # Only the libraries' sources: a program's main stands above them all.
    get_filename_component(name ${source} NAME)
    string(FIND "${library_sources_${folder}}" "${name}" listed)
    if(listed EQUAL -1)
      continue()
    endif()
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
      get_filename_component(header "${header}" NAME)
      if(header IN_LIST forbidden_${folder})
        file(RELATIVE_PATH where ${ROOT} ${source})
        list(APPEND faults "${where} includes ${header}, which ${folder}/ knows only through the property layer")
      endif()
      if(DEFINED home_${header})
        set(target ${home_${header}})
        if(NOT target STREQUAL folder AND NOT target IN_LIST allowed_${folder})
          file(RELATIVE_PATH where ${ROOT} ${source})
          list(APPEND faults "${where} includes ${header} of ${target}/")
        endif()
      endif()
    endforeach()
  endforeach()
  # Links of the folder's libraries.
  if(EXISTS ${ROOT}/${folder}/CMakeLists.txt)
    file(READ ${ROOT}/${folder}/CMakeLists.txt text)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text}")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "target_link_libraries\\(([A-Za-z0-9_-]+).*" "\\1" self "${call}")
      if(NOT self IN_LIST libs_${folder})
        continue()  # an executable of the folder
      endif()
      string(REGEX MATCHALL "notarium_[A-Za-z0-9_]+" used "${call}")
      foreach(u IN LISTS used)
        if(u STREQUAL self OR NOT DEFINED lib_${u})
          continue()
        endif()
        set(target ${lib_${u}})
        if(NOT target STREQUAL folder AND NOT target IN_LIST allowed_${folder})
          list(APPEND faults "${self} (${folder}/) links ${u} of ${target}/")
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Upward dependencies:\n  ${text}")
endif()
list(LENGTH folders n)
message(STATUS "${n} library folders, every include and link points down")

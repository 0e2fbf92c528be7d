# Fails when a C++ source of the project is not laid out as .clang-format
# says. Run as: cmake -DROOT=<source folder> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
cmake_policy(VERSION 3.20)
if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "ROOT and CLANG_FORMAT must be set")
endif()
set(sources)
foreach(folder app bench dialogs platform resources settings store testing tests translation)
  file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE failed ERROR_VARIABLE report)
if(failed)
  message(FATAL_ERROR "Not laid out as .clang-format says (clang-format -i fixes it):\n${report}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources laid out as .clang-format says")

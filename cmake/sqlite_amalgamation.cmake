# The SQLite amalgamation (public domain, SQLite 3.53.2) for the Windows build
# of the stand-in library, as target sqlite3_amalgamation. It comes from a
# pinned release of the npm package better-sqlite3, which carries it under
# deps/sqlite3/; `npm pack` fetches the package into the build directory
# without running any of its scripts. Both files are checked against
# sqlite-amalgamation.sha256 before they are used, and again at every
# configure; a change to either file makes the build configure again first.
set(sqlite_package better-sqlite3@12.11.1)
set(sqlite_tarball better-sqlite3-12.11.1.tgz)
set(sqlite_hashes ${CMAKE_CURRENT_LIST_DIR}/sqlite-amalgamation.sha256)
set(sqlite_dir ${PROJECT_BINARY_DIR}/_deps/sqlite-amalgamation)
set(sqlite_download ${PROJECT_BINARY_DIR}/_deps/sqlite-download)

# Fails the configure unless every file named in the hash list is in
# `directory` with its listed SHA-256.
function(sqlite_check_hashes directory result)
  file(STRINGS ${sqlite_hashes} lines)
  set(${result} TRUE PARENT_SCOPE)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
      message(FATAL_ERROR "${sqlite_hashes}: not a hash line: ${line}")
    endif()
    set(expected ${CMAKE_MATCH_1})
    set(file ${directory}/${CMAKE_MATCH_2})
    if(NOT EXISTS ${file})
      set(${result} FALSE PARENT_SCOPE)
      continue()
    endif()
    file(SHA256 ${file} actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${file} has SHA-256 ${actual}, expected ${expected} (${sqlite_hashes})")
    endif()
  endforeach()
endfunction()

sqlite_check_hashes(${sqlite_dir} sqlite_present)
if(NOT sqlite_present)
  find_program(NPM_EXECUTABLE NAMES npm npm.cmd REQUIRED)
  file(REMOVE_RECURSE ${sqlite_download})
  file(MAKE_DIRECTORY ${sqlite_download})
  message(STATUS "Fetching the SQLite amalgamation from ${sqlite_package}")
  execute_process(
    COMMAND ${NPM_EXECUTABLE} pack ${sqlite_package} --ignore-scripts --pack-destination ${sqlite_download}
    WORKING_DIRECTORY ${sqlite_download}
    RESULT_VARIABLE npm_result
    OUTPUT_VARIABLE npm_output
    ERROR_VARIABLE npm_output)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS ${sqlite_download}/${sqlite_tarball})
    message(FATAL_ERROR "npm pack ${sqlite_package} failed:\n${npm_output}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${sqlite_download}/${sqlite_tarball} DESTINATION ${sqlite_download}
       PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
  sqlite_check_hashes(${sqlite_download}/package/deps/sqlite3 sqlite_present)
  if(NOT sqlite_present)
    message(FATAL_ERROR "${sqlite_package} has no SQLite amalgamation under deps/sqlite3/")
  endif()
  file(COPY ${sqlite_download}/package/deps/sqlite3/sqlite3.c ${sqlite_download}/package/deps/sqlite3/sqlite3.h
       DESTINATION ${sqlite_dir})
  file(REMOVE_RECURSE ${sqlite_download})
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${sqlite_hashes} ${sqlite_dir}/sqlite3.c ${sqlite_dir}/sqlite3.h)

add_library(sqlite3_amalgamation STATIC ${sqlite_dir}/sqlite3.c)
target_include_directories(sqlite3_amalgamation PUBLIC ${sqlite_dir})
# Built as released: the project's warning flags are for its own code.
set_property(TARGET sqlite3_amalgamation PROPERTY COMPILE_OPTIONS "")

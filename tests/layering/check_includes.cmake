# The layers read one way: util/ at the bottom, then audio/, then desktop/ and browser/,
# then player/, then app/ at the top. A file includes headers of its own layer and of
# those below, never of one above; SDL is the audio layer's business alone.
#   cmake -DSOURCE_DIR=<repository> -P check_includes.cmake
# Fails, listing every include that breaks a rule.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# A folder's files may not include headers of these folders.
set(forbidden_util audio player desktop browser app)
set(forbidden_audio player desktop browser app)
set(forbidden_desktop player app)
set(forbidden_browser player app)
set(forbidden_player app)

set(breaks "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES false
  ${SOURCE_DIR}/util/* ${SOURCE_DIR}/audio/* ${SOURCE_DIR}/player/* ${SOURCE_DIR}/desktop/*
  ${SOURCE_DIR}/browser/* ${SOURCE_DIR}/app/* ${SOURCE_DIR}/tests/* ${SOURCE_DIR}/bench/*
  ${SOURCE_DIR}/fuzz/*)
list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|h|hpp|in)$")
foreach(file IN LISTS sources)
  string(REGEX MATCH "^[^/]+" layer ${file})
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(NOT layer STREQUAL "audio" AND header MATCHES "^(SDL2/)?SDL")
      list(APPEND breaks "${file}: ${header} (SDL outside audio/)")
    endif()
    foreach(above IN LISTS forbidden_${layer})
      if(header MATCHES "^${above}/")
        list(APPEND breaks "${file}: ${header} (${layer}/ may not include ${above}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaks)
  list(JOIN breaks "\n  " text)
  message(FATAL_ERROR "Includes against the layering:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files include along the layers")

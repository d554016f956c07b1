# Checks qm_generate_scan --later: the later scan of a tree is the same bytes for the same seeds
# and other bytes for another, reads back with as many entries as the generator says, and
# quarrymap2-scan --compare finds exactly the changes the generator made, both ways round.
#   cmake -DGENERATE=... -DREAD=... -DSCAN=... -DWORK=... -P GenerateLaterTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(generate Out)
  execute_process(COMMAND "${GENERATE}" --entries 20000 --seed 7 --root /srv/check ${ARGN}
                          "${WORK}/${Out}"
                  RESULT_VARIABLE Code ERROR_VARIABLE Err)
  if(NOT Code EQUAL 0)
    message(FATAL_ERROR "generating ${Out} failed (${Code}): ${Err}")
  endif()
  set(Said "${Err}" PARENT_SCOPE)
endfunction()

function(check_same A B Expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${A}" "${WORK}/${B}"
                  RESULT_VARIABLE Differ)
  if(Expected AND NOT Differ EQUAL 0)
    message(FATAL_ERROR "${A} and ${B} differ: the same seeds gave other bytes")
  elseif(NOT Expected AND Differ EQUAL 0)
    message(FATAL_ERROR "${A} and ${B} are the same: other seeds gave the same bytes")
  endif()
endfunction()

generate(old.zst)
generate(new.zst --later 3)
if(NOT Said MATCHES "later scan: ([0-9]+) entries; ([0-9]+) new [^,]*, ([0-9]+) gone [^,]*, ([0-9]+) changed")
  message(FATAL_ERROR "no later scan's figures in: ${Said}")
endif()
set(Entries ${CMAKE_MATCH_1})
set(Expected ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
if(CMAKE_MATCH_2 EQUAL 0 OR CMAKE_MATCH_3 EQUAL 0 OR CMAKE_MATCH_4 EQUAL 0)
  message(FATAL_ERROR "a later scan without each kind of change: ${Said}")
endif()
generate(again.zst --later 3)
check_same(new.zst again.zst TRUE)
generate(other.zst --later 4)
check_same(new.zst other.zst FALSE)

execute_process(COMMAND "${READ}" "${WORK}/new.zst" RESULT_VARIABLE Code OUTPUT_VARIABLE Read
                ERROR_VARIABLE Err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT Code EQUAL 0 OR NOT Read STREQUAL "${Entries}")
  message(FATAL_ERROR "new.zst: read ${Read} entries instead of ${Entries} (${Code}): ${Err}")
endif()

# Every change is one line: size change, new size, what happened, path. From the later scan back
# to the earlier one, new and gone trade places.
foreach(Case "old.zst;new.zst;new;gone;changed" "new.zst;old.zst;gone;new;changed")
  list(GET Case 0 From)
  list(GET Case 1 To)
  list(SUBLIST Case 2 3 Kinds)
  execute_process(COMMAND "${SCAN}" --compare "${WORK}/${From}" "${WORK}/${To}" --list 999999999
                  RESULT_VARIABLE Code OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
  if(NOT Code EQUAL 0)
    message(FATAL_ERROR "comparing ${From} with ${To} failed (${Code}): ${Err}")
  endif()
  set(Found)
  foreach(Kind IN LISTS Kinds)
    string(REGEX MATCHALL "\t${Kind}\t" Lines "${Out}")
    list(LENGTH Lines Count)
    list(APPEND Found ${Count})
  endforeach()
  if(NOT Found STREQUAL Expected)
    message(FATAL_ERROR "${From} to ${To}: found ${Found} (${Kinds}), made ${Expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

# Checks qm_generate_scan: the reader takes exactly the entries asked for, whatever the size and
# the compression, and the same arguments give the same bytes while another seed does not.
#   cmake -DGENERATE=... -DREAD=... -DWORK=... -P GenerateScanTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(generate Entries Seed Out)
  execute_process(COMMAND "${GENERATE}" --entries ${Entries} --seed ${Seed} --root /srv/check
                          "${WORK}/${Out}"
                  RESULT_VARIABLE Code ERROR_VARIABLE Err)
  if(NOT Code EQUAL 0)
    message(FATAL_ERROR "generating ${Entries} entries into ${Out} failed (${Code}): ${Err}")
  endif()
endfunction()

# Entries, then the file: the smallest trees (only the scanned directory; the rescan directory
# cut short), and a tree of many directories in each compression.
foreach(Case "1;one.json" "2;two.zst" "57;small.gz" "20000;tree.zst" "20000;tree.gz"
        "20000;tree.json")
  list(GET Case 0 Entries)
  list(GET Case 1 Out)
  generate(${Entries} 7 ${Out})
  execute_process(COMMAND "${READ}" "${WORK}/${Out}" RESULT_VARIABLE Code
                  OUTPUT_VARIABLE Read ERROR_VARIABLE Err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT Code EQUAL 0 OR NOT Read STREQUAL "${Entries}")
    message(FATAL_ERROR "${Out}: read ${Read} entries instead of ${Entries} (${Code}): ${Err}")
  endif()
endforeach()

generate(20000 7 again.zst)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/tree.zst" "${WORK}/again.zst"
                RESULT_VARIABLE Differ)
if(NOT Differ EQUAL 0)
  message(FATAL_ERROR "the same seed gave different bytes")
endif()
generate(20000 8 other.zst)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/tree.zst" "${WORK}/other.zst"
                RESULT_VARIABLE Differ)
if(Differ EQUAL 0)
  message(FATAL_ERROR "another seed gave the same bytes")
endif()
file(REMOVE_RECURSE "${WORK}")

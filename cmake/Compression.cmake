# Saved scans may be compressed with gzip or zstd. qm_link_compression(TARGET) builds TARGET with
# each library that is found (QM_HAVE_ZLIB, QM_HAVE_ZSTD); where one is missing (the Windows
# cross build has no zstd), that format is refused with a clear error instead.
if(WIN32)
  # Linked into the programs: they are single files with no DLLs beside them.
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB QUIET)
find_path(QM_ZSTD_INCLUDE_DIR zstd.h)
find_library(QM_ZSTD_LIBRARY zstd)

function(qm_link_compression target)
  if(ZLIB_FOUND)
    target_compile_definitions(${target} PRIVATE QM_HAVE_ZLIB)
    target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
  endif()
  if(QM_ZSTD_INCLUDE_DIR AND QM_ZSTD_LIBRARY)
    target_compile_definitions(${target} PRIVATE QM_HAVE_ZSTD)
    target_include_directories(${target} SYSTEM PRIVATE ${QM_ZSTD_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${QM_ZSTD_LIBRARY})
  endif()
endfunction()

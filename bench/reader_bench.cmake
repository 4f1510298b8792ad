# Speed of the ephemeris reader (Google Benchmark; not a test).
add_executable(reader_bench ${CMAKE_CURRENT_SOURCE_DIR}/reader_bench.cpp)
sundisk_warnings(reader_bench)
target_link_libraries(reader_bench PRIVATE benchmark::benchmark sundisk_lib sundisk_ephemeris_hooks)
if(TARGET sundisk_tables)
  add_dependencies(reader_bench sundisk_tables)
endif()

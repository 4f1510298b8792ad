# Tests of the ephemeris reader (unit reader in ephemeris/).
sundisk_add_test(reader_interp_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_interp_test.cpp)
sundisk_add_test(reader_table_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_table_test.cpp)
sundisk_add_test(reader_jpl_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_jpl_test.cpp)
sundisk_add_test(reader_corruption_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_corruption_test.cpp)
sundisk_add_test(reader_api_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_api_test.cpp)
sundisk_add_test(reader_thread_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_thread_test.cpp)
find_package(Threads REQUIRED)
target_link_libraries(reader_thread_test PRIVATE Threads::Threads)
if(TARGET sundisk_tables)
  foreach(t reader_interp_test reader_table_test reader_jpl_test reader_corruption_test
            reader_api_test reader_thread_test)
    add_dependencies(${t} sundisk_tables)
  endforeach()
endif()
# The hooks into the reader, which the library leaves out.
foreach(t reader_interp_test reader_table_test reader_jpl_test reader_corruption_test
          reader_api_test reader_thread_test)
  target_link_libraries(${t} PRIVATE sundisk_ephemeris_hooks)
endforeach()
# The analytic Earth's fitted series against ERFA's own calls.
sundisk_add_test(reader_builtin_fit_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_builtin_fit_test.cpp)

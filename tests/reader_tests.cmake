# Tests of the ephemeris reader (unit reader in ephemeris/).
sundisk_add_test(reader_interp_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_interp_test.cpp)
sundisk_add_test(reader_table_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_table_test.cpp)
sundisk_add_test(reader_jpl_test ${CMAKE_CURRENT_SOURCE_DIR}/reader_jpl_test.cpp)
if(TARGET sundisk_tables)
  foreach(t reader_interp_test reader_table_test reader_jpl_test)
    add_dependencies(${t} sundisk_tables)
  endforeach()
endif()

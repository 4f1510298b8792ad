sundisk_add_fuzz(reader_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/reader_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/reader)
target_link_libraries(reader_fuzz PRIVATE sundisk_ephemeris_hooks)

sundisk_add_fuzz(time_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/time_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/time)

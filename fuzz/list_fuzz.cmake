sundisk_add_fuzz(list_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/list_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/list)

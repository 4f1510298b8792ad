sundisk_add_fuzz(header_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/header_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/header)

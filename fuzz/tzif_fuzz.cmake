sundisk_add_fuzz(tzif_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tzif_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/tzif)

sundisk_add_fuzz(points_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/points_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/points)

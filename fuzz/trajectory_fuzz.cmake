sundisk_add_fuzz(trajectory_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/trajectory_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/trajectory)

sundisk_add_fuzz(driver_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/driver_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/driver)

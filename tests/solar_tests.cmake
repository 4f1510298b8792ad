# Tests of the solar part: geometry, the site model, the observation.
sundisk_add_test(solar_geometry_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_geometry_test.cpp)
sundisk_add_test(solar_observe_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_observe_test.cpp)
find_package(Threads REQUIRED)
target_link_libraries(solar_observe_test PRIVATE Threads::Threads)
if(TARGET sundisk_tables)
  add_dependencies(solar_observe_test sundisk_tables)
endif()

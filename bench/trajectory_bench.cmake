# Speed of a trajectory at an instant and of a series of views from it.
add_executable(trajectory_bench ${CMAKE_CURRENT_SOURCE_DIR}/trajectory_bench.cpp)
sundisk_warnings(trajectory_bench)
target_link_libraries(trajectory_bench PRIVATE sundisk_lib benchmark::benchmark)
if(TARGET sundisk_tables)
  add_dependencies(trajectory_bench sundisk_tables)
endif()

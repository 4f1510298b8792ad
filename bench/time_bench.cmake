add_executable(time_bench ${CMAKE_CURRENT_SOURCE_DIR}/time_bench.cpp)
sundisk_warnings(time_bench)
target_link_libraries(time_bench PRIVATE sundisk_lib benchmark::benchmark)

sundisk_add_test(time_calendar_test ${CMAKE_CURRENT_SOURCE_DIR}/time_calendar_test.cpp)
sundisk_add_test(time_parse_test ${CMAKE_CURRENT_SOURCE_DIR}/time_parse_test.cpp)

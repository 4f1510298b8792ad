# Tests of the solar part: geometry, the site model, the observation.
sundisk_add_test(solar_geometry_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_geometry_test.cpp)
sundisk_add_test(solar_observe_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_observe_test.cpp)
find_package(Threads REQUIRED)
target_link_libraries(solar_observe_test PRIVATE Threads::Threads)
if(TARGET sundisk_tables)
  add_dependencies(solar_observe_test sundisk_tables)
endif()

# The orientation quantities and the models against a computation of their
# own (pyerfa) and against the peer (sunpy); the iau site against astropy.
add_executable(site_probe ${CMAKE_CURRENT_SOURCE_DIR}/site_probe.cpp)
sundisk_warnings(site_probe)
target_link_libraries(site_probe PRIVATE sundisk_lib)
execute_process(COMMAND ${SUNDISK_PYTHON} -c "import pytest, erfa, sunpy, astropy"
  RESULT_VARIABLE peers_missing OUTPUT_QUIET ERROR_QUIET)
if(peers_missing)
  message(WARNING "python3-pytest, python3-erfa, python3-sunpy or python3-astropy missing: "
                  "the orientation tests do not run")
else()
  add_test(NAME orientation_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_orientation.py)
  set_tests_properties(orientation_test PROPERTIES TIMEOUT 600 ENVIRONMENT
    "SUNDISK_BINARY=$<TARGET_FILE:sundisk>;SUNDISK_SITE_PROBE=$<TARGET_FILE:site_probe>")
endif()

# The frames: round trips and the geometry in-process; each frame against
# sunpy and astropy through a probe that converts states read from stdin.
sundisk_add_test(solar_frames_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_frames_test.cpp)
if(TARGET sundisk_tables)
  add_dependencies(solar_frames_test sundisk_tables)
endif()
add_executable(frames_probe ${CMAKE_CURRENT_SOURCE_DIR}/frames_probe.cpp)
sundisk_warnings(frames_probe)
target_link_libraries(frames_probe PRIVATE sundisk_lib)
if(NOT peers_missing)
  add_test(NAME frames_sunpy_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_frames_sunpy.py)
  set_tests_properties(frames_sunpy_test PROPERTIES TIMEOUT 900 ENVIRONMENT
    "SUNDISK_FRAMES_PROBE=$<TARGET_FILE:frames_probe>")
endif()

# FITS headers: the cards, the instant and the observer in-process, the
# check on the instruments' own headers; the observer each fixture names
# against the one sunpy reads from it, through a probe.
sundisk_add_test(solar_header_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_header_test.cpp)
target_compile_definitions(solar_header_test PRIVATE
  SUNDISK_HEADER_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/data/headers")
if(TARGET sundisk_tables)
  add_dependencies(solar_header_test sundisk_tables)
endif()
add_executable(header_probe ${CMAKE_CURRENT_SOURCE_DIR}/header_probe.cpp)
sundisk_warnings(header_probe)
target_link_libraries(header_probe PRIVATE sundisk_lib)
if(NOT peers_missing)
  add_test(NAME headers_sunpy_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_headers_sunpy.py)
  set_tests_properties(headers_sunpy_test PROPERTIES TIMEOUT 600 ENVIRONMENT
    "SUNDISK_HEADER_PROBE=$<TARGET_FILE:header_probe>;SUNDISK_HEADER_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/data/headers")
endif()

# Trajectories: both formats, the interpolation's error on Keplerian
# orbits, the span, and the views against the states given one by one.
sundisk_add_test(solar_trajectory_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_trajectory_test.cpp)
target_compile_definitions(solar_trajectory_test PRIVATE
  SUNDISK_TRAJECTORY_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/trajectory")
if(TARGET sundisk_tables)
  add_dependencies(solar_trajectory_test sundisk_tables)
endif()

# The precise models' fast paths against ERFA called at the instant, at
# scale over 1960-2060 and 1600-2500.
sundisk_add_test(solar_speed_precision_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_speed_precision_test.cpp)
find_package(Threads REQUIRED)
target_link_libraries(solar_speed_precision_test PRIVATE Threads::Threads)
if(TARGET sundisk_tables)
  add_dependencies(solar_speed_precision_test sundisk_tables)
endif()
# Earth orientation: the IERS files read and interpolated in-process, and
# the time scales of the core; the site with an EOP file against astropy
# given the same file, through a probe.
sundisk_add_test(solar_eop_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_eop_test.cpp)
target_compile_definitions(solar_eop_test PRIVATE
  SUNDISK_EOP_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data/eop")
if(TARGET sundisk_tables)
  add_dependencies(solar_eop_test sundisk_tables)
endif()
sundisk_add_test(solar_timescales_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_timescales_test.cpp)
if(TARGET sundisk_tables)
  add_dependencies(solar_timescales_test sundisk_tables)
endif()
add_executable(eop_probe ${CMAKE_CURRENT_SOURCE_DIR}/eop_probe.cpp)
sundisk_warnings(eop_probe)
target_link_libraries(eop_probe PRIVATE sundisk_lib)
if(NOT peers_missing)
  add_test(NAME eop_astropy_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -s -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_eop_astropy.py)
  set_tests_properties(eop_astropy_test PROPERTIES TIMEOUT 600 ENVIRONMENT
    "SUNDISK_EOP_PROBE=$<TARGET_FILE:eop_probe>")
endif()

# The self-test's cases on the default table and on a cut one.
sundisk_add_test(solar_selftest_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_selftest_test.cpp)
if(TARGET sundisk_tables)
  add_dependencies(solar_selftest_test sundisk_tables)
endif()

# Points on the disk: the conversions, their failures and the rotation
# in-process; against sunpy's frames, diff_rot and solar_rotate_coordinate.
sundisk_add_test(solar_points_test ${CMAKE_CURRENT_SOURCE_DIR}/solar_points_test.cpp)
if(TARGET sundisk_tables)
  add_dependencies(solar_points_test sundisk_tables)
endif()
# Both need the Python module, which sanitizer builds leave out.
if(NOT peers_missing AND TARGET _sundisk)
  add_test(NAME points_sunpy_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_points_sunpy.py)
  set_tests_properties(points_sunpy_test PROPERTIES TIMEOUT 600 ENVIRONMENT
    "PYTHONPATH=${CMAKE_BINARY_DIR}/${SUNDISK_PYTHON_INSTALL_DIR};SUNDISK_BINARY=$<TARGET_FILE:sundisk>")
endif()

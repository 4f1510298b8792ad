sundisk_add_test(driver_cli_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_cli_test.cpp)
target_compile_definitions(driver_cli_test PRIVATE SUNDISK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
sundisk_add_test(driver_binary_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_binary_test.cpp)
sundisk_add_test(driver_writers_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_writers_test.cpp)
sundisk_add_test(driver_numbers_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_numbers_test.cpp)
sundisk_add_test(driver_list_test ${CMAKE_CURRENT_SOURCE_DIR}/driver_list_test.cpp)
target_compile_definitions(driver_binary_test PRIVATE SUNDISK_BINARY="$<TARGET_FILE:sundisk>"
  SUNDISK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  SUNDISK_MAN_PAGE="${SUNDISK_MAN_PAGE}")
add_dependencies(driver_binary_test sundisk)
if(TARGET sundisk_tables)
  add_dependencies(driver_cli_test sundisk_tables)
  add_dependencies(driver_numbers_test sundisk_tables)
  add_dependencies(driver_binary_test sundisk_tables)
endif()

if(SUNDISK_INSTALL_TEST)
  add_test(NAME install_test
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/install-test)
  set_tests_properties(install_test PROPERTIES TIMEOUT 900)
endif()

# The machine-readable formats through the readers pipelines use.
execute_process(COMMAND ${SUNDISK_PYTHON} -c "import pytest"
  RESULT_VARIABLE pytest_missing OUTPUT_QUIET ERROR_QUIET)
if(pytest_missing)
  message(WARNING "python3-pytest missing: the format tests do not run")
else()
  add_test(NAME formats_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/python/test_formats.py)
  set_tests_properties(formats_test PROPERTIES TIMEOUT 300 ENVIRONMENT
    "SUNDISK_BINARY=$<TARGET_FILE:sundisk>;SUNDISK_TABLE_FILE=${SUNDISK_BUILD_DATADIR}/${SUNDISK_TABLE_NAME}")
endif()

# Every example of the README and docs/ against what the program and the
# module print.
if(NOT pytest_missing)
  add_test(NAME docs_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/python/test_docs.py)
  set_tests_properties(docs_test PROPERTIES TIMEOUT 300 ENVIRONMENT
    "SUNDISK_BINARY=$<TARGET_FILE:sundisk>;PYTHONPATH=${CMAKE_BINARY_DIR}/${SUNDISK_PYTHON_INSTALL_DIR}")
endif()

# The picture of the disk (-o svg) rendered by rsvg-convert and headless
# Chromium: the disk's centre, its north pole, the grid's centre and the
# limb where P, B0 and the radius put them.
if(NOT pytest_missing AND TARGET _sundisk)
  add_test(NAME svg_render_test
    COMMAND ${SUNDISK_PYTHON} -m pytest -q -p no:cacheprovider
            ${CMAKE_CURRENT_SOURCE_DIR}/python/test_svg_render.py)
  set_tests_properties(svg_render_test PROPERTIES TIMEOUT 600 ENVIRONMENT
    "SUNDISK_BINARY=$<TARGET_FILE:sundisk>;PYTHONPATH=${CMAKE_BINARY_DIR}/${SUNDISK_PYTHON_INSTALL_DIR};SUNDISK_RENDER_DIR=${CMAKE_BINARY_DIR}/svg-render")
endif()

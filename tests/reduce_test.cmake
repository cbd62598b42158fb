# The plain models of the reference library.
target_link_libraries(${name} PRIVATE korvel_reference)

# Where the library computes the colour divides in the host's long double, the same tests run
# once more on TExtended: the two files that compute with it are built again with
# KORVEL_PORTABLE_EXTENDED and linked ahead of the library, so its own copies of them are never
# pulled in. Nothing else in the library includes VxColorDivide.h.
if(NOT KORVEL_PORTABLE_EXTENDED)
  add_executable(reduce_portable_test ${source}
    ${CMAKE_SOURCE_DIR}/VxDIB/VxReduce.cpp
    ${CMAKE_SOURCE_DIR}/VxDIB/VxColorDivide.cpp)
  target_compile_definitions(reduce_portable_test PRIVATE KORVEL_PORTABLE_EXTENDED)
  target_link_libraries(reduce_portable_test PRIVATE korvel_reference korvel_testsupport
                        GTest::gtest_main)
  set_target_properties(reduce_portable_test PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(reduce_portable_test TEST_PREFIX "portable/" DISCOVERY_TIMEOUT 60)
endif()

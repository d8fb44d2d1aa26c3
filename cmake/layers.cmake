# brondel_layer(name [DEPS layer...] [PUBLIC_LIBS target...])
# Makes the static library brondel_<name> from src/<name>/*.cpp. A layer
# with no sources yet is an interface library, so later layers can still
# name it.
function(brondel_layer name)
  cmake_parse_arguments(L "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(deps)
  foreach(d ${L_DEPS})
    list(APPEND deps brondel_${d})
  endforeach()
  if(srcs)
    add_library(brondel_${name} STATIC ${srcs})
    target_include_directories(brondel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(brondel_${name} PUBLIC ${deps} ${L_PUBLIC_LIBS})
  else()
    add_library(brondel_${name} INTERFACE)
    target_include_directories(brondel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(brondel_${name} INTERFACE ${deps} ${L_PUBLIC_LIBS})
  endif()
endfunction()

# The layers whose tests run once more on the text path alone.
set(BRONDEL_TEXT_PATH_LAYERS worksheet wswindow project vetting)

# brondel_tests(layer): one test executable per layer from tests/<layer>/*.cpp.
function(brondel_tests layer)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${layer}_tests ${srcs})
  target_link_libraries(${layer}_tests PRIVATE brondel_test_support brondel_${layer} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${layer}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "BRONDEL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;BRONDEL_SOURCE=${PROJECT_SOURCE_DIR}")
  # The layers that recalculate run a second time with the number paths
  # off (tests/support/text_path_environment.cpp): text_path.<test>.
  if(layer IN_LIST BRONDEL_TEXT_PATH_LAYERS)
    target_link_libraries(${layer}_tests PRIVATE brondel_text_path)
    gtest_discover_tests(${layer}_tests
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 120
      TEST_PREFIX "text_path."
      # One value per property: the discovery passes a list on as separate
      # words, of which only the first would reach ENVIRONMENT.
      PROPERTIES ENVIRONMENT "BRONDEL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
                 ENVIRONMENT_MODIFICATION "BRONDEL_TEXT_PATH=set:1")
  endif()
endfunction()

# brondel_fuzz_targets(layer): one libFuzzer executable fuzz/<name> per
# tests/<layer>/fuzz/<name>_fuzz.cpp; the same source runs under gtest in
# the normal build.
function(brondel_fuzz_targets layer)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/fuzz/*_fuzz.cpp)
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_definitions(${name} PRIVATE BRONDEL_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE brondel_test_support brondel_${layer})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endfunction()

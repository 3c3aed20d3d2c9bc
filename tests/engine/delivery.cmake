# Tests of the engine's delivery: the streaming resampler, engine.wasm against the native
# build, the worker script's messages, and a bounded fuzzing run of analyze.
set(_delivery_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(delivery_tests
  ${_delivery_dir}/wasm_stream_resample_test.cpp
  ${_delivery_dir}/stretch_keeper_test.cpp
  ${_delivery_dir}/streaming_analysis_test.cpp)
target_include_directories(delivery_tests PRIVATE ${_delivery_dir} ${_delivery_dir}/../../engine/src)
target_link_libraries(delivery_tests PRIVATE orlenna_engine GTest::gtest GTest::gtest_main)
gtest_discover_tests(delivery_tests DISCOVERY_TIMEOUT 60)

# engine.wasm against the native engine on the same generated signals.
if(TARGET engine_wasm)
  find_package(nlohmann_json REQUIRED)
  add_executable(wasm_parity_cases ${_delivery_dir}/wasm_parity_cases.cpp)
  target_include_directories(wasm_parity_cases PRIVATE ${_delivery_dir} ${_delivery_dir}/../../engine/src)
  target_link_libraries(wasm_parity_cases PRIVATE orlenna_engine nlohmann_json::nlohmann_json)

  set(_parity_dir ${CMAKE_CURRENT_BINARY_DIR}/wasm_parity)
  add_test(NAME wasm_parity_cases COMMAND wasm_parity_cases ${_parity_dir})
  set_tests_properties(wasm_parity_cases PROPERTIES FIXTURES_SETUP wasm_parity)
  add_test(NAME wasm_parity COMMAND ${NODE} --test ${_delivery_dir}/wasm_parity.test.mjs)
  set_tests_properties(wasm_parity PROPERTIES FIXTURES_REQUIRED wasm_parity
    ENVIRONMENT "ORLENNA_ENGINE_WASM=${ORLENNA_ENGINE_WASM};ORLENNA_PARITY_DIR=${_parity_dir}")
endif()

# The worker script's messages under node and in a real browser, and its mix of the page's
# channels against the plain JavaScript one.
if(TARGET engine_wasm)
  add_test(NAME wasm_worker
    COMMAND ${NODE} --test ${_delivery_dir}/wasm_worker.test.mjs ${_delivery_dir}/wasm_browser.test.mjs
      ${_delivery_dir}/wasm_mix.test.mjs)
  set_tests_properties(wasm_worker PROPERTIES ENVIRONMENT "ORLENNA_ENGINE_WASM=${ORLENNA_ENGINE_WASM}")
endif()

# A bounded fuzzing run of analyze, built with clang's libFuzzer and sanitizers (the project
# itself may be built with another compiler, so this is one clang invocation of its own).
find_program(ORLENNA_FUZZ_CXX NAMES clang++-14 DOC "clang++ with libFuzzer")
if(ORLENNA_FUZZ_CXX)
  set(_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/analyze_fuzzer)
  set(_fuzz_sources ${ORLENNA_ENGINE_SOURCES} ${_delivery_dir}/fuzz_analyze.cpp)
  file(GLOB _fuzz_headers CONFIGURE_DEPENDS
    ${_delivery_dir}/../../engine/src/*.h ${_delivery_dir}/../../engine/include/orlenna/*.h)
  add_custom_command(
    OUTPUT ${_fuzzer}
    COMMAND ${ORLENNA_FUZZ_CXX} -std=c++20 -O2 -g ${ORLENNA_ENGINE_FLAGS} ${ORLENNA_WARNINGS}
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -I${_delivery_dir}/../../engine/include -I${_delivery_dir}/../../engine/src
      ${_fuzz_sources} -o ${_fuzzer}
    DEPENDS ${_fuzz_sources} ${_fuzz_headers}
    COMMENT "Building the analyze fuzzer"
    VERBATIM)
  add_custom_target(fuzz_analyze ALL DEPENDS ${_fuzzer})

  # The corpus grows in the build folder from run to run; a crash leaves its input there too.
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz_analyze_corpus)
  file(MAKE_DIRECTORY ${_corpus})
  add_test(NAME fuzz_analyze
    COMMAND ${_fuzzer} -max_total_time=60 -timeout=60 -rss_limit_mb=4096 -max_len=16384
      -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_analyze_ -print_final_stats=1 ${_corpus})
  set_tests_properties(fuzz_analyze PROPERTIES TIMEOUT 600)
endif()

# Native half of bench/wasm_speed.mjs (built here, beside the tests that share its signals).
add_executable(wasm_speed_native ${_delivery_dir}/../../bench/wasm_speed_native.cpp)
target_include_directories(wasm_speed_native PRIVATE ${_delivery_dir} ${_delivery_dir}/../../engine/src)
target_link_libraries(wasm_speed_native PRIVATE orlenna_engine nlohmann_json::nlohmann_json)

# Google Benchmark of the tempo detector: build/engine_bench.
find_package(benchmark REQUIRED)
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_include_directories(engine_bench PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../engine/src ${CMAKE_CURRENT_LIST_DIR}/../tests/engine)
target_link_libraries(engine_bench PRIVATE orlenna_engine benchmark::benchmark)
set_target_properties(engine_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

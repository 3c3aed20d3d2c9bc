# build/level_dump: the metrical levels of audio files and their features, one JSON line per
# file, for bench/level_model/train.mjs.
add_executable(level_dump ${CMAKE_CURRENT_LIST_DIR}/level_dump.cpp)
target_include_directories(level_dump PRIVATE ${CMAKE_SOURCE_DIR}/engine/src ${CMAKE_SOURCE_DIR}/tests/engine)
target_compile_options(level_dump PRIVATE -ffp-contract=off)
target_link_libraries(level_dump PRIVATE orlenna_engine orlenna_decode nlohmann_json::nlohmann_json)
set_target_properties(level_dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

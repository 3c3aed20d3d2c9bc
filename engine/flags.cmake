# The engine's arithmetic rules, written once. Every build of the engine's sources (native,
# WebAssembly, fuzzer) compiles with ORLENNA_ENGINE_FLAGS; whatever links orlenna_engine gets
# the floating-point half through orlenna_engine_flags, so that signals a test or a tool
# computes beside the engine round the same way everywhere.
#   -ffp-contract=off  no fused multiply-adds: one result on every machine
#   -fno-math-errno    sqrt need not set errno (nothing reads it), which lets its loops use
#                      the vector instruction: the same correctly rounded roots, several at once
#   -fno-exceptions    the engine's own code never throws (its users may: CLI11, GTK glue)
set(ORLENNA_ENGINE_FP_FLAGS -ffp-contract=off -fno-math-errno)
set(ORLENNA_ENGINE_FLAGS ${ORLENNA_ENGINE_FP_FLAGS} -fno-exceptions)

add_library(orlenna_engine_flags INTERFACE)
target_compile_options(orlenna_engine_flags INTERFACE ${ORLENNA_ENGINE_FP_FLAGS})

# The measurement paths: the impulse-to-frequency computation of a 1 s
# impulse with the automatic FFT size and the minimum phase, and a whole
# simulated 1 s log-sweep measurement (noise step, pass, analysis) on the
# simulated card, which runs as fast as the engine takes its blocks.
sonbex_bench(measurement SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MeasurementBench.cpp DEPENDS SonbexMeasurement)

# The importer and the plain exports.
sonbex_bench(import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImportBench.cpp DEPENDS SonbexCurves)

# The curve calculators on a common axis.
sonbex_bench(calc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CalcBench.cpp DEPENDS SonbexPostProcessing)

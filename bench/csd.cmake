# The cumulative spectral decay: computing the slices, and drawing a large
# CSD as a waterfall and as a sonogram (onto a canvas that draws nothing, so
# the figures are the views' own work).
sonbex_bench(csd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CsdBench.cpp DEPENDS SonbexPostProcessing SonbexViews)

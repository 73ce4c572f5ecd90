# Redraws of the graph views (the model's drawing work on a canvas that only counts).
sonbex_bench(views SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ViewsBench.cpp DEPENDS SonbexViews)

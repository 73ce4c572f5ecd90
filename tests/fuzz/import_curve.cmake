sonbex_fuzz_target(import_curve SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/import_curve.cpp DEPENDS SonbexCurves)

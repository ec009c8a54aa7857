# Finds ONNX Runtime in QUORVEX_ORT_ROOT (include/ and lib/, as scripts/install-deps lays them out).
# Defines the imported target quorvex::onnxruntime and QUORVEX_HAVE_ONNXRUNTIME (ON or OFF).
set(QUORVEX_ORT_ROOT "$ENV{QUORVEX_ORT_ROOT}" CACHE PATH "ONNX Runtime folder (include/, lib/)")
set(QUORVEX_HAVE_ONNXRUNTIME OFF)
if(QUORVEX_WITH_ONNXRUNTIME)
    find_path(QUORVEX_ORT_INCLUDE onnxruntime_cxx_api.h
        HINTS "${QUORVEX_ORT_ROOT}/include" NO_DEFAULT_PATH)
    find_library(QUORVEX_ORT_LIBRARY onnxruntime
        HINTS "${QUORVEX_ORT_ROOT}/lib" NO_DEFAULT_PATH)
    if(QUORVEX_ORT_INCLUDE AND QUORVEX_ORT_LIBRARY)
        add_library(quorvex::onnxruntime SHARED IMPORTED)
        set_target_properties(quorvex::onnxruntime PROPERTIES
            IMPORTED_LOCATION "${QUORVEX_ORT_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${QUORVEX_ORT_INCLUDE}")
        set(QUORVEX_HAVE_ONNXRUNTIME ON)
    endif()
endif()
if(QUORVEX_HAVE_ONNXRUNTIME)
    message(STATUS "Detector engine: ONNX Runtime (${QUORVEX_ORT_LIBRARY})")
else()
    message(STATUS "Detector engine: OpenCV DNN (ONNX Runtime not used)")
endif()

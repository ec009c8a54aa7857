# Finds the OpenCV modules that Quorvex uses, one Debian -dev package each (the libopencv-dev meta
# package, which carries OpenCV's own CMake files, drags in far more than we need).
# Defines imported targets opencv::<module> for core, imgproc, imgcodecs, videoio and dnn.
find_path(QUORVEX_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc imgcodecs videoio dnn)
    find_library(QUORVEX_OPENCV_${module} opencv_${module} REQUIRED)
    add_library(opencv::${module} SHARED IMPORTED)
    set_target_properties(opencv::${module} PROPERTIES
        IMPORTED_LOCATION "${QUORVEX_OPENCV_${module}}"
        INTERFACE_INCLUDE_DIRECTORIES "${QUORVEX_OPENCV_INCLUDE}")
endforeach()
set_property(TARGET opencv::imgproc PROPERTY INTERFACE_LINK_LIBRARIES opencv::core)
set_property(TARGET opencv::imgcodecs PROPERTY INTERFACE_LINK_LIBRARIES opencv::imgproc)
set_property(TARGET opencv::videoio PROPERTY INTERFACE_LINK_LIBRARIES opencv::imgcodecs)
set_property(TARGET opencv::dnn PROPERTY INTERFACE_LINK_LIBRARIES opencv::imgproc)

# The scripted FTP server: a library for the unit tests and scripted_ftpd,
# the same server as a program for tests in other processes.
add_library(scripted_ftp STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_ftp.cpp)
target_link_libraries(scripted_ftp PUBLIC net)
target_include_directories(scripted_ftp PUBLIC ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(scripted_ftp PUBLIC Threads::Threads)
quilt_options(scripted_ftp)

add_executable(scripted_ftpd ${CMAKE_CURRENT_LIST_DIR}/scripted_ftpd.cpp)
target_link_libraries(scripted_ftpd PRIVATE scripted_ftp)
quilt_options(scripted_ftpd)

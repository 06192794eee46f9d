# Read by ctest once a test program's cases are listed: stretches each case's time-out by
# TRAMOX_TEST_TIME_SCALE, as the test kits stretch their waits, so that a whole case is not cut
# off while a wait inside it still may pass. The factor is a positive number (up to three
# decimals count); unset or unreadable, the time-outs stay.
function(tramox_scale_test_timeouts tests timeout)
    set(scale "$ENV{TRAMOX_TEST_TIME_SCALE}")
    if(NOT scale MATCHES "^([0-9]+)(\\.([0-9]*))?$" OR NOT ${tests})
        return()
    endif()
    set(whole "${CMAKE_MATCH_1}")
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 thousandths)
    math(EXPR milli "${whole} * 1000 + ${thousandths}")
    if(milli GREATER 0)
        math(EXPR scaled "(${timeout} * ${milli} + 999) / 1000")
        set_tests_properties(${${tests}} PROPERTIES TIMEOUT ${scaled})
    endif()
endfunction()

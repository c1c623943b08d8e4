# Signs the Windows programs with osslsigncode when KIVARO_SIGN_CERT (a PEM
# certificate, followed by its chain) and KIVARO_SIGN_KEY (its PEM key) are
# set in the environment; KIVARO_SIGN_PASSWORD_FILE may name a file with the
# key's password, KIVARO_SIGN_TIMESTAMP_URL a time-stamping server. Without
# them nothing is signed.
#
# Run two ways: by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS), for
# kivaro.exe in the staging tree, after CPack has stripped it; and by
# makensis for the installer and its uninstaller once each is written
# (cmake -DKIVARO_SIGN_FILE=<file> -P KivaroSign.cmake).

function(kivaro_sign file)
    find_program(osslsigncode osslsigncode REQUIRED)
    set(options -certs "$ENV{KIVARO_SIGN_CERT}" -key "$ENV{KIVARO_SIGN_KEY}" -h sha256 -n Kivaro)
    if(DEFINED ENV{KIVARO_SIGN_PASSWORD_FILE})
        list(APPEND options -readpass "$ENV{KIVARO_SIGN_PASSWORD_FILE}")
    endif()
    if(DEFINED ENV{KIVARO_SIGN_TIMESTAMP_URL})
        list(APPEND options -ts "$ENV{KIVARO_SIGN_TIMESTAMP_URL}")
    endif()
    set(signed "${file}.signed")
    file(REMOVE "${signed}")
    execute_process(
        COMMAND "${osslsigncode}" sign ${options} -in "${file}" -out "${signed}"
        RESULT_VARIABLE status
        OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        file(REMOVE "${signed}")
        message(FATAL_ERROR "osslsigncode could not sign ${file}")
    endif()
    file(RENAME "${signed}" "${file}")
    message(STATUS "signed ${file}")
endfunction()

if(NOT DEFINED ENV{KIVARO_SIGN_CERT} OR NOT DEFINED ENV{KIVARO_SIGN_KEY})
    return()
endif()
if(DEFINED KIVARO_SIGN_FILE)
    kivaro_sign("${KIVARO_SIGN_FILE}")
else()
    kivaro_sign("${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/kivaro.exe")
endif()

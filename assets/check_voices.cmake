# Fails the build when two voices hold the same bytes for one word. espeak-ng quietly ignores a
# variant it cannot apply (as "+f3" on "en-gb"), and the sysop would then choose between two
# voices that are one speaker.
#   cmake -DVOICES_DIR=dir -DVOICES=US,M,... -DSHARED=Blank,... -DSTAMP=file -P check_voices.cmake
# SHARED names the files that are the same sound in every voice on purpose (silence, bells).
cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" voices "${VOICES}")
string(REPLACE "," ";" shared "${SHARED}")
set(clashes)
foreach(voice IN LISTS voices)
  file(GLOB files RELATIVE "${VOICES_DIR}/${voice}" "${VOICES_DIR}/${voice}/*.wav")
  if(NOT files)
    message(FATAL_ERROR "The voice ${voice} has no words in ${VOICES_DIR}/${voice}")
  endif()
  foreach(file IN LISTS files)
    get_filename_component(word "${file}" NAME_WE)
    if(word IN_LIST shared)
      continue()
    endif()
    file(SHA256 "${VOICES_DIR}/${voice}/${file}" sum)
    if(DEFINED "spoken_${word}_${sum}")
      list(APPEND clashes "${file}: ${spoken_${word}_${sum}} and ${voice}")
    else()
      set("spoken_${word}_${sum}" "${voice}")
    endif()
  endforeach()
endforeach()

if(clashes)
  list(LENGTH clashes count)
  list(SUBLIST clashes 0 5 some)
  list(JOIN some "\n  " listed)
  message(FATAL_ERROR "${count} words are spoken alike by two voices; choose voice settings this "
                      "espeak-ng tells apart:\n  ${listed}")
endif()
file(TOUCH "${STAMP}")

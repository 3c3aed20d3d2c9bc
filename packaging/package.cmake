# The Debian package, built by CPack: `make package`, or `cpack -G DEB` in the build folder.
# Library dependencies come from dpkg-shlibdeps; what no link reveals is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORLENNA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR quorbit)
set(CPACK_PACKAGE_CONTACT ${ORLENNA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline music calculator with tempo detection")
# Lines under 80 characters, as Debian's policy asks of a description.
set(CPACK_PACKAGE_DESCRIPTION
  "Seven small tools turn a tempo, a pitch or a key into the numbers music
work needs: note lengths and delay times, Euclidean rhythms, reverb times,
note frequencies, equal temperaments, overtones and the circle of fifths
with a progression player. A tempo detector analyses audio files on the
user's own machine, in the window or with the command-line tool
orlenna-bpm, which can also write the tempo into the files' tags.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What no link reveals and nothing else brings: the web view's library already depends on the
# GStreamer base and good plugins (with the PulseAudio and ALSA outputs), but only recommends the
# decoders of M4A's AAC; and the page draws a few symbols as colour emoji. Without these the program
# runs, unable to read M4A files and with blank symbols.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav, fonts-noto-color-emoji")

include(CPack)

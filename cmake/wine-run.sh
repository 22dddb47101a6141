#!/bin/sh
# Runs a Windows program of the cross-build under Wine, quietly. CTest calls it
# for every test of the mingw preset; the caller provides the display
# (xvfb-run) for the tests that open a window.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"

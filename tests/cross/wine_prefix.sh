#!/bin/sh
# Makes the wine prefix that the Windows test runs in, by running a Windows
# program in it once: wine's first start takes half a minute, which the
# build spends beside the compiler rather than the test alone.
#   sh wine_prefix.sh WINE PREFIX PROGRAM
# Touches PREFIX/.made when done; the test makes the prefix itself where
# this has not run.
set -u
wine=$1 prefix=$2 program=$3
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Wine's background services keep inherited descriptors open, so none of
# the build's may reach them.
if ! "$wine" "$program" </dev/null >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  exit 1
fi
touch "$prefix/.made"

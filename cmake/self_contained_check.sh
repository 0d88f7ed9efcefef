#!/bin/sh
# self_contained_check.sh <source folder> <stamp> <source> <compiler> <flags...>
#
# One check of cmake/self_contained.cmake: compiles <source> syntax only and touches <stamp>,
# writing the dependency file <stamp>.d for Ninja. A check that passed is remembered under a hash
# of the compiler, its flags and the preprocessed source (checkout paths left out, so every
# checkout shares it): preprocessing costs a tenth of the check, and the compiler cache does not
# keep syntax-only runs, so without it a fresh clone would check every file again. The results
# live beside the compiler cache (DRAFTKIT_CHECK_CACHE picks another folder); an empty compiler
# cache folder starts them empty too.
set -eu
root=$1 stamp=$2 source=$3
shift 3
cache=${DRAFTKIT_CHECK_CACHE:-${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}/self-contained}
key=$({
  "$1" --version
  printf '%s\n' "$*" | sed "s|$root||g"
  "$@" -E -P -fmacro-prefix-map="$root/=" -MD -MT "$stamp" -MF "$stamp.d" "$source"
} | sha256sum)
key=${key%% *}
if [ ! -e "$cache/$key" ]; then
  "$@" -fsyntax-only "$source"
  mkdir -p "$cache"
  : >"$cache/$key"
fi
touch "$stamp"

#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing
# (apt-get update runs only then). Extra package names may be given as arguments.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libtbb-dev nlohmann-json3-dev libabsl-dev
          libtsl-ordered-map-dev libfmt-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
          "$@")
# deps.extra lists the language service's packages; DRAFTKIT_BUILD_LINGUA=OFF builds without it.
if [ "${DRAFTKIT_BUILD_LINGUA:-ON}" != OFF ] && [ -f "$(dirname "$0")/deps.extra" ]; then
  # shellcheck disable=SC2207
  packages+=($(grep -v '^#' "$(dirname "$0")/deps.extra"))
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

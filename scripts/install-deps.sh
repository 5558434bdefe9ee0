#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (as root).
# The Devanagari, Malayalam and emoji fonts are for the tests of report text.
set -euo pipefail
packages=(g++ binutils lld cmake ninja-build pkgconf qt6-base-dev libqt6opengl6-dev qt6-charts-dev
          libsqlite3-dev libpq-dev libhunspell-dev hunspell-en-us postgresql postgresql-contrib
          xvfb xauth xdotool poppler-utils fonts-dejavu-core libldap-dev slapd python3
          libvmime-dev msmtp libsasl2-dev libicu-dev gdb fonts-lohit-deva fonts-lohit-mlym fonts-noto-color-emoji)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # The tests start their own slapd; the package must neither configure nor start one.
  echo 'slapd slapd/no_configuration boolean true' | debconf-set-selections
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

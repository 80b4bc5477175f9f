#!/bin/sh
# Installs every Debian package the build, the tests and the programs need.
# Does nothing when they are all present.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
 libmotif-dev libxt-dev libxmu-dev libxpm-dev libxext-dev libglw1-mesa-dev
 libgl1-mesa-dev libglu1-mesa-dev qtbase5-dev libqt5opengl5-dev
 libmagickcore-6.q16-dev libtiff-dev libfreetype-dev fonts-liberation sharutils
 libxtst-dev libxfixes-dev xvfb xauth xdotool x11-utils mesa-utils imagemagick ncompress libjpeg-turbo-progs gzip
 clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing

#!/usr/bin/env bash
# Installs what is missing to build Tarnwick (and, with --tests, to test it):
# Debian packages as root, a Node.js that suits the page's tools (into .node/
# when the one found is too old or missing, see scripts/node.sh), then the
# page's npm packages from package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config curl ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libboost-dev libsodium-dev libzstd-dev libbrotli-dev
  nlohmann-json3-dev libgtest-dev xvfb xauth
  # The page starts in Chinese and shows Japanese and Korean too: one face with
  # glyphs for all three, as a desktop app needs its fonts.
  fonts-wqy-microhei)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(git webkit2gtk-driver chromium imagemagick x11-utils xdotool iproute2 zstd
    python3 python3-cryptography python3-xlib nginx-light
    # The real-window device test reads the clipboard back through GTK.
    python3-gi gir1.2-gtk-3.0
    # The formatter and linter of the native half.
    clang-format clang-tidy clang-tools)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian 12's own Node.js (18) is too old for the page's tools: a suitable
# one on PATH is used, else the pinned release goes into .node/.
scripts/node.sh --install
source scripts/node.sh

# npm packages, only when the lock file changed since the last install.
stamp=node_modules/.package-lock.json
if [[ ! -f "$stamp" || package-lock.json -nt "$stamp" ]]; then
  npm ci --no-audit --no-fund
fi

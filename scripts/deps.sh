#!/usr/bin/env bash
# Installs the Debian packages kivo builds with, when any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  llvm-22-dev lld-22 zlib1g-dev libzstd-dev libxml2-dev
  libfmt-dev libicu-dev nlohmann-json3-dev libtomlplusplus-dev
  libcurl4-openssl-dev libssl-dev libspdlog-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # A real editor client that the language server's tests talk to.
  neovim
  # The runtime object for WebAssembly programs (built with clang for
  # wasm32-wasi against wasi-libc and libc++), and the tools the tests check
  # and run such programs with.
  clang-22 wasi-libc libclang-rt-22-dev-wasm32 libc++-22-dev-wasm32 libc++abi-22-dev-wasm32 wabt nodejs lld
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  if [[ $(id -u) -ne 0 ]]; then
    echo "error: packages missing and not root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# ccache speeds rebuilds but is optional.
if ! command -v ccache >/dev/null 2>&1 && [[ $(id -u) -eq 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ccache >/dev/null 2>&1 || true
fi

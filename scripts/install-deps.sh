#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages (and npm for the JS test
# tooling). Installs only what is missing, so a prepared machine pays nothing.
#   scripts/install-deps.sh            build + run the app
#   scripts/install-deps.sh --test     also everything the test suite needs
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"
cd "$(dirname "$0")/.."

packages=(
    # build
    cmake ninja-build g++ pkg-config python3
    nlohmann-json3-dev libfmt-dev
    # Linux desktop shell
    libgtk-3-dev libwebkit2gtk-4.1-dev
    # running it without a display, and the screenshot of the sample
    xvfb xauth xdotool imagemagick openbox x11-utils
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
    # instruction counts of the core benchmark (callgrind)
    valgrind
    chromium
    clang-format clang-tidy-16
    # lint of the shell scripts (scripts/check-lint.sh)
    shellcheck
    # the unreachable page's end-to-end test: its text through the clipboard, a self-signed
    # certificate for its HTTPS frontend
    xclip openssl
    # fuzzers: clang 16 with libc++ (clang cannot use libstdc++ 12's std::expected)
    clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev
    # the Windows program: mingw-w64 cross build, run under Wine; resources read back with
    # icoutils
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    wine64 wine icoutils
    # the installers (scripts/package.sh) and their checks; dpkg-dev for dpkg-shlibdeps
    nsis msitools wixl rpm lintian appstream osslsigncode openssl dpkg-dev
)
if [[ "${1:-}" == "--test" ]]; then
    packages+=("${test_packages[@]}")
fi

# Node.js may come from elsewhere than Debian (this machine image ships its own); take Debian's
# only when there is none. Every build needs it: it compiles the page API package that the sample
# frontend runs on.
if ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The JS test tooling, at the versions of its lock files: playwright-core for the page script in
# Chromium, whatwg-url as the URL differential test's oracle.
if [[ "${1:-}" == "--test" ]]; then
    for folder in tests/browser tests/url; do
        if [[ -f $folder/package-lock.json && ! -d $folder/node_modules ]]; then
            npm ci --prefix "$folder" --no-audit --no-fund --loglevel=error
        fi
    done
fi

# TypeScript, which compiles the page API package (page-api/), at the version of its lock file.
if [[ -f page-api/package-lock.json && ! -d page-api/node_modules ]]; then
    npm ci --prefix page-api --no-audit --no-fund --loglevel=error
fi

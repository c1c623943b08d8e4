# Shared by scripts/test and scripts/run: installs what the build and the
# tests need on Debian or Ubuntu.

KIVARO_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libgl-dev
    libsodium-dev libcurl4-openssl-dev libpugixml-dev
    libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev openssl
)

# Only for scripts/fuzz and CI: clang with libFuzzer and the sanitizer
# runtimes, and the symbolizer that makes their reports readable.
KIVARO_FUZZ_PACKAGES=(clang libclang-rt-dev llvm)

missing_packages() {
    local package
    for package in "${KIVARO_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            printf '%s\n' "$package"
        fi
    done
}

ensure_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "This script installs packages on Debian or Ubuntu only; install the equivalents of:" >&2
        echo "  ${KIVARO_PACKAGES[*]}" >&2
        return 1
    fi
    local missing
    missing=$(missing_packages | tr '\n' ' ')
    [ -z "$missing" ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "Missing packages. Please run:" >&2
            echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
            return 1
        fi
    fi
    echo "Installing: $missing"
    "${sudo[@]}" apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends $missing
}

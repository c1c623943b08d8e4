# Shared by scripts/test and scripts/run: installs what the build and the
# tests need on Debian or Ubuntu.

KIVARO_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    qt6-base-dev qt6-base-private-dev libqt6sql6-sqlite qt6-translations-l10n libgl-dev
    libsodium-dev libcurl4-openssl-dev libpugixml-dev
    libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev openssl python3
    xvfb trayer
)

# Only for scripts/fuzz and CI: clang with libFuzzer and the sanitizer
# runtimes, and the symbolizer that makes their reports readable.
KIVARO_FUZZ_PACKAGES=(clang libclang-rt-dev llvm)

# Only for building and checking the Debian package (scripts/package and CI).
KIVARO_PACKAGING_PACKAGES=(
    dpkg-dev file lintian desktop-file-utils appstream
)

missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            printf '%s\n' "$package"
        fi
    done
}

# Runs one apt-get command. While another installation holds the package
# manager's lock, apt says so in a line about lock files and process ids;
# this says what it means instead.
run_apt() {
    local errors status=0
    errors=$(mktemp)
    "$@" 2>"$errors" || status=$?
    if [ "$status" -ne 0 ] && grep -qiE 'could not get lock|unable to acquire the dpkg frontend lock|unable to lock' "$errors"; then
        echo "apt is busy: another installation is running; try again when it has finished" >&2
    else
        cat "$errors" >&2
    fi
    rm -f "$errors"
    return "$status"
}

# Installs the given packages, by default KIVARO_PACKAGES, when missing.
ensure_packages() {
    local packages=("$@")
    if [ ${#packages[@]} -eq 0 ]; then
        packages=("${KIVARO_PACKAGES[@]}")
    fi
    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "This script installs packages on Debian or Ubuntu only; install the equivalents of:" >&2
        echo "  ${packages[*]}" >&2
        return 1
    fi
    local missing
    missing=$(missing_packages "${packages[@]}" | tr '\n' ' ')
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
    run_apt "${sudo[@]}" apt-get update
    # shellcheck disable=SC2086
    run_apt "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

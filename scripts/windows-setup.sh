# Shared by scripts/windows-sdk, scripts/windows-sdk-build and
# scripts/windows: the packages of the Windows cross build, the private apt
# configuration for Debian's source packages, the folder of the cross SDK
# with its key, and the archives of ready SDKs.

KIVARO_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 mingw-w64-tools
    wine64 wine nsis osslsigncode openssl python3 tcl dpkg-dev debian-keyring
    xvfb x11-apps xdotool netpbm icoutils fonts-dejavu-core
    cmake ninja-build pkg-config perl qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
)

# The source packages the SDK is built from.
KIVARO_WINDOWS_SOURCES=(qt6-base sqlite3 openssl curl pugixml cpp-httplib)

kivaro_windows_cache() {
    printf '%s\n' "${KIVARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kivaro}"
}

kivaro_apt_dir() {
    printf '%s/apt\n' "$(kivaro_windows_cache)"
}

# apt-get and apt-cache with the private sources list and lists folder, so
# that the machine's own apt configuration stays as it is.
kivaro_apt() {
    local tool=$1 dir
    shift
    dir=$(kivaro_apt_dir)
    "$tool" -o Dir::Etc::sourcelist="$dir/sources.list" -o Dir::Etc::sourceparts=/nonexistent \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o APT::Sandbox::User=root "$@"
}

# One deb-src line per Debian archive the machine already uses for binaries.
write_private_sources_list() {
    local dir
    dir=$(kivaro_apt_dir)
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    apt-cache policy | awk '
        $3 ~ /\// && $NF == "Packages" { uri = $2; split($3, part, "/"); next }
        uri != "" && $1 == "release" && $2 ~ /(^|,)o=Debian(,|$)/ {
            print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " uri " " part[1] " " part[2]
        }
        { uri = "" }' | sort -u >"$dir/sources.list.new"
    if [ ! -s "$dir/sources.list.new" ]; then
        echo "windows-sdk: no Debian archive in this machine's apt configuration" >&2
        return 1
    fi
    mv "$dir/sources.list.new" "$dir/sources.list"
}

# The version apt would fetch of one source package, from the private lists.
source_version() {
    kivaro_apt apt-get source --print-uris -qq "$1" 2>/dev/null |
        sed -n "s/^'[^']*\/$1_\([^']*\)\.dsc' .*/\1/p" | head -n 1 |
        sed 's/%2[bB]/+/g; s/%3[aA]/:/g; s/%7[eE]/~/g'
}

kivaro_checkout() {
    (cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
}

# The key covers what decides the SDK's content: the build recipe, the
# toolchain file, the compiler, the catalogues and every source package's
# version, so that each makes a new SDK. How an SDK is found, unpacked or
# installed stays outside it (here and in scripts/windows-sdk), so that
# changing that keeps the SDKs and their archives.
kivaro_windows_sdk_key() {
    local root package version
    root=$(kivaro_checkout)
    {
        cat "$root/scripts/windows-sdk-build" "$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
        x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1
        dpkg-query -W qt6-translations-l10n 2>/dev/null
        for package in "${KIVARO_WINDOWS_SOURCES[@]}"; do
            version=$(source_version "$package")
            [ -n "$version" ] || return 1
            printf '%s %s\n' "$package" "$version"
        done
    } | sha256sum | cut -c1-12
}

# Prints the SDK's folder for the current key; fails when the source lists
# were never fetched (scripts/windows-sdk fetches them).
kivaro_windows_sdk_dir() {
    local key
    [ -s "$(kivaro_apt_dir)/sources.list" ] || return 1
    key=$(kivaro_windows_sdk_key) || return 1
    printf '%s/windows-sdk-%s\n' "$(kivaro_windows_cache)" "$key"
}

# Where ready SDKs are kept as archives: the shared folder beside the
# checkout, as CI places it (../shared/windows-sdk), unless
# KIVARO_WINDOWS_SDK_ARCHIVES names another.
kivaro_windows_sdk_archives() {
    printf '%s\n' "${KIVARO_WINDOWS_SDK_ARCHIVES:-$(dirname "$(kivaro_checkout)")/shared/windows-sdk}"
}

kivaro_windows_sdk_archive() {
    printf '%s/%s.tar.xz\n' "$(kivaro_windows_sdk_archives)" "$(basename "$1")"
}

# Unpacks the archive of the SDK folder $1, after checking it against the
# sha256 beside it. The files go to a staging folder first and the marker
# comes last, so that a broken-off unpack is never taken for a complete SDK.
# Returns 1 when there is no archive for it, 2 when the archive is damaged.
kivaro_windows_sdk_unpack() {
    local sdk=$1 name archive expected actual staging
    name=$(basename "$sdk")
    archive=$(kivaro_windows_sdk_archive "$sdk")
    [ -f "$archive" ] && [ -f "$archive.sha256" ] || return 1
    expected=$(awk 'NR == 1 { print $1 }' "$archive.sha256")
    actual=$(sha256sum "$archive" | cut -d ' ' -f 1)
    if [ "$expected" != "$actual" ]; then
        echo "[windows-sdk] $archive does not match its sha256 ($actual, expected $expected)" >&2
        return 2
    fi
    echo "[windows-sdk] unpacking $archive (sha256 checked)" >&2
    mkdir -p "$(dirname "$sdk")"
    staging=$(mktemp -d "$sdk.unpack-XXXXXX")
    if ! tar -xJf "$archive" -C "$staging" --no-same-owner --exclude="$name/.complete" ||
        [ ! -d "$staging/$name/lib/cmake/Qt6" ]; then
        echo "[windows-sdk] $archive holds no SDK folder $name" >&2
        rm -rf "$staging"
        return 2
    fi
    # Only an SDK without its marker is replaced: one broken off earlier.
    rm -rf "$sdk"
    mv "$staging/$name" "$sdk"
    rmdir "$staging"
    touch "$sdk/.complete"
    kivaro_windows_sdk_note_prefix "$sdk"
}

# Qt's build files name the folder the SDK was built in; only builds of
# further Qt modules against it use that, Kivaro's own build does not.
kivaro_windows_sdk_note_prefix() {
    local sdk=$1 built_in
    built_in=$(sed -n 's/^ *set(qtbi_orig_prefix "\(.*\)")$/\1/p' \
        "$sdk/lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake" 2>/dev/null)
    if [ -n "$built_in" ] && [ "$built_in" != "$sdk" ]; then
        echo "[windows-sdk] note: built in $built_in, unpacked into $sdk" >&2
    fi
    return 0
}

#!/bin/sh
# Installs what the Windows build and its tests need on a Debian machine: the i686 mingw-w64
# cross compiler and Wine able to run 32-bit programs (wine32 with its preloader, and wine64 so
# that the Wine prefix is a 64-bit one, as on the Windows machines the add-in meets, and is made
# quickly). Where the kernel cannot start 32-bit programs itself, it also registers qemu's i386
# user-mode emulator for them (binfmt_misc), so Wine runs anyway, only slower. Does nothing when all is there. Installing needs root and apt-get; without them
# it says what is missing and exits 1. Whatever could not be had is skipped later with a line
# saying so (tools/windows-build, tests/windows/wine-prefix).
set -e

have() { command -v "$1" >/dev/null 2>&1; }
cross_ok() { have i686-w64-mingw32-g++-posix; }
wine_ok() {
    have wine && dpkg -s wine32:i386 wine32-preloader:i386 wine64 >/dev/null 2>&1
}
i386_runs() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
say() { echo "install-windows-deps: $*" >&2; }

if cross_ok && wine_ok && i386_runs; then
    exit 0
fi
if [ "$(id -u)" != 0 ] || ! have apt-get; then
    say "the i686 mingw-w64 compiler and a running wine32 are needed; run as root on Debian to install them"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! cross_ok || ! wine_ok; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    apt-get update -q
    apt-get install -y -q --no-install-recommends g++-mingw-w64-i686-posix \
        binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 wine32-preloader:i386 wine64
fi

if ! i386_runs; then
    say "this kernel does not start 32-bit programs; registering qemu-i386 for them"
    dpkg -s qemu-user-static >/dev/null 2>&1 || apt-get install -y -q qemu-user-static
    binfmt=/proc/sys/fs/binfmt_misc
    [ -e $binfmt/register ] || mount -t binfmt_misc binfmt_misc $binfmt || true
    if [ -e $binfmt/register ] && [ ! -e $binfmt/qemu-i386 ]; then
        # 32-bit little-endian x86 ELF executables and shared objects; F: the emulator is
        # opened now, so it also serves programs started inside other mount namespaces.
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
            > $binfmt/register
    fi
    if ! i386_runs; then
        say "32-bit programs still do not start here: Wine cannot run"
        exit 1
    fi
fi

#!/usr/bin/env bash
# Installs the Debian packages Quarrimondel needs to build, run and test.
# Idempotent: installs only what is missing; refreshes the package lists only when it must install.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    zlib1g-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev
    googletest libgtest-dev libgmock-dev
    libxml2-utils xsltproc python3 gzip clang-format
    python3-pyftpdlib python3-openssl vsftpd
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# The vsftpd package starts a system FTP service on port 21; the tests run their own servers on loopback.
stop_system_ftp() {
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
        "${sudo_cmd[@]}" systemctl disable --now vsftpd >/dev/null 2>&1 || true
    fi
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -eq 0 ]; then
    stop_system_ftp
    exit 0
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
stop_system_ftp

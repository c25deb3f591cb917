# Sourced by the scripts: krn_install_packages PACKAGE... installs the Debian packages named that
# are not installed yet, with sudo when not run as root.
krn_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The symbolizer that the sanitizer runtimes of clang 14 run to name the functions of a report's
# stack (llvm-symbolizer-14); the fuzz build installs it with its compiler.
krn_symbolizer_packages=(llvm-14)

# What scripts/test-kernel.sh needs beside the build's packages: QEMU, busybox for the guest's
# initramfs and the usbredir protocol's library for the simulated scanner's route over QEMU's xHCI.
# The kernel is unpacked from its package rather than installed.
krn_kernel_test_packages=(qemu-system-x86 busybox-static libusbredirparser-dev)

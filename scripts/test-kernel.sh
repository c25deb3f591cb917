#!/usr/bin/env bash
# The whole stack on a real Linux kernel's USB stack, without hardware and without KVM: boots
# Debian 12's kernel once under QEMU's TCG with an initramfs of busybox and the modules the two
# routes need, the host's root shared read-only over 9p, and runs every scenario of
# scripts/kernel/scenarios.sh in the guest on two routes: QEMU's emulated xHCI with the simulated
# scanner served over usbredir from this host, and dummy_hcd with the simulated scanner as a
# FunctionFS gadget inside the guest. Prints a line a case and "N passed, N failed"; exits non-zero when a
# case fails or the guest does not finish.
# Usage: scripts/test-kernel.sh
# KRN_KERNEL_ROUTES: the routes to run, "1 2" unless given ("2" runs route 2 alone).
# KRN_KERNEL_KEEP: a folder that receives the guest's results share (each program's output, the
# trace of the scenarios, the kernel's log) when the run ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/install-packages.sh"
krn_install_packages "${krn_kernel_test_packages[@]}"

# The programs the guest runs, in the programs' build (scripts/run.sh builds the same folder, and
# all but a few of these programs with krnscan): under TCG the sanitized debug build of the tests
# takes more than twice as long for every job.
build_dir=build
options=()
source "$root/scripts/build-options.sh"
krn_program_options "$root/$build_dir"
targets=()
for target in kernel-probe usbredir-scannersim gadget-scannersim krnscan installer platform-server halsvc \
  halinproc rastermm scanlld; do
  targets+=(--target "$target")
done
"$root/scripts/setup.sh" "$build_dir" "${options[@]}" "${targets[@]}"
build="$root/$build_dir"

# Debian's kernel, unpacked into the build folder rather than installed (an installed kernel would
# also make an initrd and a boot entry), with the module list busybox's modprobe reads.
cache="$build/kernel-cache"
package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1)
if [ -z "$package" ]; then
  echo "test-kernel: apt-cache names no kernel package for linux-image-amd64 (run apt-get update)" >&2
  exit 1
fi
release=${package#linux-image-}
unpacked="$cache/$package"
if [ ! -f "$unpacked/boot/vmlinuz-$release" ] || [ ! -f "$unpacked/lib/modules/$release/modules.dep" ]; then
  rm -rf "$cache/download" "$unpacked"
  mkdir -p "$cache/download"
  (cd "$cache/download" && apt-get download -q "$package")
  dpkg -x "$cache"/download/"$package"_*.deb "$unpacked"
  busybox depmod -b "$unpacked" "$release"
  rm -rf "$cache/download"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/krn-kernel.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "${KRN_KERNEL_KEEP:-}" ] && [ -d "$work/results" ]; then
    mkdir -p "$KRN_KERNEL_KEEP" && cp -r "$work/results/." "$work/console.log" "$KRN_KERNEL_KEEP/" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The initramfs: busybox, the init script and the modules with their dependencies.
modules=(virtio_pci virtio_console 9pnet_virtio 9p usbcore xhci_pci configfs libcomposite usb_f_fs dummy_hcd)
initramfs="$work/initramfs"
mkdir -p "$initramfs"/{bin,proc,sys,dev,newroot} "$initramfs/lib/modules/$release"
cp "$(command -v busybox)" "$initramfs/bin/busybox"
cp "$root/scripts/kernel/init" "$initramfs/init"
chmod 755 "$initramfs/init"
printf '%s\n' "${modules[@]}" > "$initramfs/modules.list"
moddir="$unpacked/lib/modules/$release"
cp "$moddir"/modules.{dep,alias,symbols,builtin,order} "$initramfs/lib/modules/$release/" 2>/dev/null || true
for module in "${modules[@]}"; do
  file=$(find "$moddir/kernel" -name "${module}.ko" -o -name "$(echo "$module" | tr _ -).ko" | head -1)
  if [ -z "$file" ]; then
    echo "test-kernel: $package has no module $module" >&2
    exit 1
  fi
  relative=${file#"$moddir"/}
  for needed in "$relative" $(sed -n "s|^$relative: ||p" "$moddir/modules.dep"); do
    mkdir -p "$initramfs/lib/modules/$release/$(dirname "$needed")"
    cp "$moddir/$needed" "$initramfs/lib/modules/$release/$needed"
  done
done
(cd "$initramfs" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 > "$work/initramfs.cpio.gz"
rm -rf "$initramfs"

# Route 1's device: the simulated scanner over usbredir, on a socket QEMU connects to, and its
# control channel on another, which the guest reaches through a virtio serial port.
results="$work/results"
mkdir -p "$results"
"$build/sim/wire/usbredir-scannersim" --socket "$work/usbredir.sock" --control "$work/control.sock" \
  --pid 01B3 --serial KRNREDIR1 > "$work/usbredir.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -S "$work/usbredir.sock" ] && [ -S "$work/control.sock" ] && break
  sleep 0.1
done
if [ ! -S "$work/usbredir.sock" ]; then
  echo "test-kernel: the usbredir device does not listen" >&2
  cat "$work/usbredir.log" >&2
  exit 1
fi

routes=${KRN_KERNEL_ROUTES:-1 2}
case "$routes" in
  *[!12\ ]* | "" | " ")
    echo "test-kernel: KRN_KERNEL_ROUTES names routes 1 and 2 only: '$routes'" >&2
    exit 2
    ;;
esac
# The guest runs a copy of the scenarios from the share: bash reads a script as it goes, and the
# worktree's file may change while the guest runs.
cp "$root/scripts/kernel/scenarios.sh" "$results/scenarios.sh"
printf '%s\n' "$root" > "$results/checkout"
cat > "$results/run" <<RUN
exec bash /tmp/results/scenarios.sh '$build' /tmp/results '$routes'
RUN

# Every wait in the guest is bounded; this bounds the whole of it beside them.
limit=${KRN_KERNEL_LIMIT:-1800}
cpus=$(nproc)
[ "$cpus" -le 4 ] || cpus=4
echo "test-kernel: booting $package under QEMU (TCG, $cpus CPUs)"
start=$(date +%s)
timeout --signal=TERM --kill-after=10 "$limit" \
  qemu-system-x86_64 -accel tcg,thread=multi -cpu max -smp "$cpus" -m 4096 -nodefaults -no-reboot \
  -display none -serial "file:$work/console.log" \
  -kernel "$unpacked/boot/vmlinuz-$release" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 loglevel=1 panic=-1" \
  -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$root,mount_tag=checkout,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
  -device qemu-xhci,id=xhci -chardev "socket,id=usbredir,path=$work/usbredir.sock" \
  -device usb-redir,chardev=usbredir,bus=xhci.0 \
  -device virtio-serial-pci -chardev "socket,id=control,path=$work/control.sock" \
  -device virtserialport,chardev=control,name=scannersim > "$work/qemu.log" 2>&1 &
qemu=$!
pids+=($qemu)
tail -n +1 -F "$work/console.log" --pid="$qemu" 2>/dev/null &
pids+=($!)
status=0
wait "$qemu" || status=$?
sleep 0.5
echo "test-kernel: the guest ran $(( $(date +%s) - start )) s"
if [ "$status" -ne 0 ]; then
  echo "test-kernel: QEMU ended with status $status" >&2
  cat "$work/qemu.log" >&2
fi
if [ -f "$results/dmesg.txt" ] && [ -n "${KRN_KERNEL_DMESG:-}" ]; then
  cp "$results/dmesg.txt" "$KRN_KERNEL_DMESG"
fi
# What the scenarios saw of the kernel beside their cases: each fault's first job and the device's counts.
if [ -f "$results/observed.txt" ]; then
  sed 's/^/test-kernel: observed: /' "$results/observed.txt"
fi
passed=0
failed=0
if [ -f "$results/cases.txt" ]; then
  passed=$(grep -c '^[^|]*|[^|]*|0|' "$results/cases.txt" || true)
  failed=$(grep -c -v '^[^|]*|[^|]*|0|' "$results/cases.txt" || true)
fi
status=1
if [ -f "$results/status" ]; then
  status=$(cat "$results/status")
else
  echo "test-kernel: the guest did not finish" >&2
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$status" = 0 ]

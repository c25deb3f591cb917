#!/usr/bin/env bash
# The guest's part of scripts/test-kernel.sh, run as root in a chroot of the host's root: every
# scenario on route 1 (the simulated scanner behind QEMU's xHCI over usbredir, its control channel on
# a virtio serial port) and on route 2 (the simulated scanner as a FunctionFS gadget on dummy_hcd,
# started here), each through the whole stack as a person uses it: the prefix's bus watch finds the
# scanner without a udev daemon (its rescan), installs it, and krnscan scans through the HAL service
# or with --direct. Prints a line a case and writes each into RESULTS_DIR/cases.txt (route|case|status|
# detail), from which the host makes the closing line; exits 1 when a case failed.
# Usage: scenarios.sh BUILD_DIR RESULTS_DIR [ROUTES]   (ROUTES: "1 2" unless given)
set -uo pipefail
build=$1
results=$2
routes=" ${3:-1 2} "
export KRN_DEVICE_INSTALLER="$build/tools/standins/installer/installer"
krnscan="$build/tools/krnscan/krnscan"
probe="$build/tools/kernelprobe/kernel-probe"
gadget="$build/sim/wire/gadget-scannersim"
# The programs' output goes into the results share, where the host keeps it when a case fails: a
# folder a route, so that a case of route 2 that waits for a job's first files never finds route 1's.
work="$results/work"
mkdir -p "$work"
route_work() {
  work="$results/work/route$1"
  mkdir -p "$work"
}
fifos=$(mktemp -d /tmp/scenarios.XXXXXX)
exec 9> "$results/trace"
BASH_XTRACEFD=9
# Each line of the trace with its time, to set beside the gadget's and the kernel's.
PS4='+ $EPOCHREALTIME '
set -x
# Bounds for what never takes them when all is well, on a slow emulated machine: the installation
# with its service's registration, a job with the service's start, a job of several sheets at a slow pace.
install_limit=300
job_limit=400
passed=0
failed=0
gadget_pid=

# result ROUTE NAME STATUS DETAIL: one line a case (the detail only for a failure).
result() {
  if [ "$3" = 0 ]; then
    passed=$((passed + 1))
    echo "PASS route $1: $2"
  else
    failed=$((failed + 1))
    echo "FAIL route $1: $2: $4"
  fi
  # One line a case: a detail of several lines (a listing) would count as one more failed case.
  echo "$1|$2|$3|${4//$'\n'/ }" >> "$results/cases.txt"
}

# run NAME LIMIT PROGRAM ARGS...: runs it with its output into $work/NAME.out and .err; its status in $?.
run() {
  local name=$1 limit=$2
  shift 2
  # Without the ends of the FIFOs that keep the helpers going: a program that stays (the prefix's
  # server) must not keep them open.
  timeout --kill-after=10 "$limit" "$@" > "$work/$name.out" 2> "$work/$name.err" < /dev/null 6>&- 7>&-
}

# scan NAME [krnscan options...]: a grey job at 100 dpi of what the hopper holds into $work/NAME/.
scan() {
  local name=$1
  shift
  run "$name" "$job_limit" "$krnscan" --device "$path" --mode gray --resolution 100 --format pnm \
    --output "$work/$name" "$@"
}

control() {
  "$probe" control "$channel" "$@" > "$work/control.out" 2>&1
}

# Stops the prefix's HAL service and waits until it has; a service that does not stop in time is
# said in the record, since the next job would meet it still stopping.
stop_service() {
  "$probe" stop-service "$service" > /dev/null 2> "$work/stop-service.err" ||
    echo "stop-service: $(cat "$work/stop-service.err")" >> "$results/observed.txt"
}

# What a case shows when it fails: the last lines of the program's output.
tails() {
  local name=$1
  echo "exit $(cat "$work/$name.status" 2>/dev/null); $(tail -n 3 "$work/$name.err" 2>/dev/null | tr '\n' ' ')" \
    "$(tail -n 2 "$work/$name.out" 2>/dev/null | tr '\n' ' ')"
}

# A whole job after a fault: exit 0, and every sheet it says it scanned there with its two sides (a
# job that a fault ended may have left sheets in the hopper beside the one loaded now).
whole_job() {
  local name=$1 sheets
  control "fault clear" "usb clear" "load 1 duplex" || return 1
  scan "$name"
  local status=$?
  # Right after a fault the service can still hold the scanner for longer than krnscan waits for it
  # (route 2 on a loaded machine, 2 runs in 6: the lock refused as in use for the whole wait), and
  # right after a replug it may not have found the scanner yet (its scanner-power event not set: the
  # open refused; 1 run in 2 beside a test suite). Either way the hopper is untouched: the job again
  # a few seconds later, as a user would start it, at most three times more; the record says so.
  local again=0
  while [ "$status" = 1 ] && [ "$again" -lt 3 ] &&
    grep -q -e "in use by another application" -e "scanner-power event is not set" "$work/$name.err"; do
    again=$((again + 1))
    echo "$name: the scanner was not ready: $(tail -n 1 "$work/$name.err"); the job again 5 s later" \
      >> "$results/observed.txt"
    sleep 5
    scan "$name"
    status=$?
  done
  echo "$status" > "$work/$name.status"
  sheets=$(sed -n 's/.*scanned \([0-9]*\) sheets\{0,1\},.*/\1/p' "$work/$name.out")
  [ "$status" = 0 ] && [ -n "$sheets" ] && [ "$sheets" -ge 1 ] &&
    [ "$(ls "$work/$name" 2>/dev/null | grep -c '\.p[bgp]m$')" = "$((2 * sheets))" ]
}

# The node of the device with this serial number, once the kernel has it (60 s at most).
node_of() {
  local serial=$1 device
  for _ in $(seq 240); do
    for device in /sys/bus/usb/devices/*; do
      if [ -f "$device/serial" ] && [ "$(cat "$device/serial")" = "$serial" ]; then
        printf '/dev/bus/usb/%03d/%03d\n' "$(cat "$device/busnum")" "$(cat "$device/devnum")"
        return 0
      fi
    done
    sleep 0.25
  done
  return 1
}

# observe LABEL NAME: the record of what the real stack did for a fault's own job: its end and the
# kernel's lines since the last record.
observe() {
  local lines
  lines=$(dmesg | tail -n +"$((dmesg_mark + 1))" | grep -v -E 'audit|random|hrtimer' | tail -n 5 | tr '\n' ' ')
  dmesg_mark=$(dmesg | wc -l)
  echo "$1: $(tails "$2"); kernel: $lines" >> "$results/observed.txt"
}

scenarios() {
  local route=$1 serial=$2 status detail
  # One prefix for both routes, as one machine has: the second scanner finds the driver's package laid.
  export KRN_PREFIX=/tmp/prefix-kernel
  path="\\\\?\\usb#vid_f2c4&pid_01b3#$(echo "$serial" | tr 'A-Z' 'a-z')#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"
  node=$(node_of "$serial") || { result "$route" "the device is on the bus" 1 "no device with serial $serial"; return; }
  dmesg_mark=$(dmesg | wc -l)
  echo "route $route: $serial at $node"

  # A program outside the prefix holds the interface: the job is refused naming the node. The
  # service that job started gives its button thread a few tries, 3 s apart, which a slow emulated
  # machine may use up before the holder lets go: it is stopped, and the next job starts it afresh.
  rm -f "$fifos/hold.in"
  mkfifo "$fifos/hold.in"
  "$probe" hold "$node" < "$fifos/hold.in" > "$work/hold.out" 2>&1 &
  local holder=$!
  exec 7> "$fifos/hold.in"
  for _ in $(seq 100); do grep -q held "$work/hold.out" && break; sleep 0.1; done
  # The prefix's server, and its bus watch, run while an object of it is held, as a machine's
  # session keeps them running.
  rm -f "$fifos/keep.in"
  mkfifo "$fifos/keep.in"
  "$probe" keep < "$fifos/keep.in" > "$work/keep.out" 2>&1 7>&- &
  local keeper=$!
  exec 6> "$fifos/keep.in"
  for _ in $(seq 600); do grep -q kept "$work/keep.out" && break; sleep 0.1; done
  run list "$job_limit" "$krnscan" --list
  "$probe" installed "$path" "$install_limit" > "$work/service" 2> "$work/installed.err"
  status=$?
  result "$route" "the watch finds the scanner without udev and installs it" "$status" "$(cat "$work/installed.err")"
  [ "$status" = 0 ] || { exec 7>&- 6>&-; wait "$holder" "$keeper"; return; }
  service=$(cat "$work/service")
  scan refused
  status=$?
  grep -q "$node is held by another program or a kernel driver" "$work/refused.err" && [ "$status" = 1 ]
  result "$route" "a program outside the prefix holding the interface: the refusal names $node" $? \
    "$(tails refused)"
  exec 7>&-
  wait "$holder"
  stop_service
  whole_job hal1
  result "$route" "a HAL scan, the service's button thread holding the scanner beside it" $? "$(tails hal1)"
  "$probe" button "$path" "$channel" "SIMPLEX:F3!2" 120 press simplex F3 > "$work/button.out" 2>&1
  result "$route" "a button press reaches the service" $? "$(grep -v '^ok$' "$work/button.out" | tail -n 1)"

  # krnscan --direct in a process of its own between two jobs through the service.
  control "load 1 duplex"
  scan direct --direct
  status=$?
  echo "$status" > "$work/direct.status"
  [ "$status" = 0 ] && grep -q "scanned 1 sheet" "$work/direct.out"
  status=$?
  whole_job hal2
  [ "$status" = 0 ] && [ $? = 0 ]
  result "$route" "krnscan --direct between two HAL jobs" $? "$(tails direct) / $(tails hal2)"

  # Two processes of the prefix at once: while a job of the service scans, another client's open
  # answers 170 (krnscan: in use by another application) and the driver in a third process cannot
  # lock it (0x8008).
  control "load 3 duplex" "rate 50"
  scan long &
  local long=$!
  for _ in $(seq 600); do { ls "$work/long" 2>/dev/null | grep -q . || ! kill -0 "$long"; } && break; sleep 0.5; done
  scan busy
  echo $? > "$work/busy.status"
  scan busylock --direct
  echo $? > "$work/busylock.status"
  wait "$long"
  echo $? > "$work/long.status"
  grep -q "in use by another application" "$work/busy.err" && [ "$(cat "$work/busy.status")" = 1 ]
  result "$route" "a second client of the service while a job scans is refused as in use (170)" $? "$(tails busy)"
  grep -q "32776" "$work/busylock.err" && [ "$(cat "$work/busylock.status")" = 1 ]
  result "$route" "krnscan --direct while a job scans is refused as in use (0x8008)" $? "$(tails busylock)"
  [ "$(cat "$work/long.status")" = 0 ]
  result "$route" "the job beside them goes on to its end" $? "$(tails long)"
  control "rate 0"

  # A stall on bulk-in that only its clear-halt lifts, then a whole job. The wire's faults wait for a
  # transfer of image data (longer than 1024 bytes), so that the service's button poll beside the job
  # passes them by.
  control "load 1 duplex" "usb stall 1024"
  scan stall
  echo $? > "$work/stall.status"
  observe "stall" stall
  whole_job afterstall
  result "$route" "a stall that needs its clear-halt, then a whole job" $? "$(tails stall) / $(tails afterstall)"
  # Each fault's case ends with the service stopped: what one fault left behind in it shows in its
  # own case and not in the next.
  stop_service

  # A read cancelled in the middle of a transfer (the device stops after 1024 bytes of an image chunk
  # for longer than the driver waits), then a whole job. Route 1's xHCI completes a request whole or
  # not at all, so there the read gets nothing before its cancel.
  control "load 1 duplex" "usb pause 1024 12000"
  scan cancelled
  echo $? > "$work/cancelled.status"
  observe "cancelled" cancelled
  whole_job aftercancel
  result "$route" "a read cancelled mid-transfer, then a whole job" $? "$(tails cancelled) / $(tails aftercancel)"
  stop_service

  # A read that times out in a data phase (the device's next image chunk waits longer than the driver
  # waits for it, before its first byte), then a whole job.
  control "load 1 duplex" "usb pause 0 12000 1024"
  scan timedout
  echo $? > "$work/timedout.status"
  observe "timed out" timedout
  whole_job aftertimeout
  result "$route" "a read timed out in a data phase, then a whole job" $? "$(tails timedout) / $(tails aftertimeout)"
  stop_service

  # Babble, then a whole job, on route 1: a packet larger than the endpoint's, which xHCI reports as
  # babble. A gadget's controller sends no such packet, so route 2 cannot show it.
  if [ "$route" = 1 ]; then
    control "load 1 duplex" "usb babble 1024"
    scan babble
    echo $? > "$work/babble.status"
    observe "babble" babble
    whole_job afterbabble
    result "$route" "babble, then a whole job" $? "$(tails babble) / $(tails afterbabble)"
    stop_service
  fi

  # Unplugged in the middle of a job: the sides read before it are kept, one line says the scanner is
  # gone; plugged in again, the watch's rescan finds it without udev and a job goes through.
  control "load 3 duplex" "rate 200"
  scan unplug &
  local job=$!
  for _ in $(seq 600); do
    { ls "$work/unplug" 2>/dev/null | grep -q '\.p[bgp]m$' || ! kill -0 "$job"; } && break
    sleep 0.5
  done
  control "usb unplug"
  wait "$job"
  status=$?
  echo "$status" > "$work/unplug.status"
  observe "unplug" unplug
  [ "$status" = 1 ] && [ "$(grep -c . "$work/unplug.err")" = 1 ] && grep -q "the scanner cannot be reached" "$work/unplug.err" &&
    ls "$work/unplug" | grep -q '\.p[bgp]m$'
  result "$route" "unplugged mid-job: the sides kept, one clear line" $? "$(tails unplug)"
  control "rate 0" "usb plug"
  node=$(node_of "$serial")
  local found=1
  for _ in $(seq 120); do
    run relist 60 "$krnscan" --list
    if grep -q -i "$serial" "$work/relist.out"; then found=0; break; fi
    sleep 1
  done
  result "$route" "plugged in again: the rescan finds it without udev" "$found" "$(cat "$work/relist.out" "$work/relist.err")"
  whole_job replugged
  result "$route" "a whole job after the replug" $? "$(tails replugged)"

  stop_service
  control "usb counts" && echo "route $route device counts: $(cat "$work/control.out")" >> "$results/observed.txt"
  # The prefix's server and its services write their errors here; the prefix is the guest's own.
  cp "$KRN_PREFIX/server.log" "$results/server-route$route.log" 2>/dev/null
  exec 6>&-
  wait "$keeper"
}

# Route 1: the device QEMU redirects, its control channel on the virtio serial port named for it.
channel=
for port in /sys/class/virtio-ports/*; do
  [ "$(cat "$port/name" 2>/dev/null)" = scannersim ] && channel=/dev/$(basename "$port")
done
if [[ "$routes" != *" 1 "* ]]; then
  control "usb unplug"
elif [ -n "$channel" ]; then
  route_work 1
  scenarios 1 KRNREDIR1
  control "usb unplug"
else
  result 1 "the usbredir device's control port" 1 "no virtio serial port named scannersim"
fi

# Route 2: the gadget, started here with its control channel on a socket.
[[ "$routes" == *" 2 "* ]] || { dmesg > "$results/dmesg.txt"; rm -rf "$fifos"; [ "$failed" = 0 ]; exit; }
channel="$fifos/gadget.sock"
route_work 2
"$gadget" --control "$channel" --pid 01B3 --serial KRNGADGET1 > "$work/gadget.out" 2> "$work/gadget.err" < /dev/zero &
gadget_pid=$!
for _ in $(seq 200); do [ -S "$channel" ] && break; sleep 0.1; done
if [ -S "$channel" ]; then
  scenarios 2 KRNGADGET1
else
  result 2 "the FunctionFS gadget" 1 "$(cat "$work/gadget.err")"
fi
kill "$gadget_pid" 2>/dev/null
wait "$gadget_pid" 2>/dev/null

dmesg > "$results/dmesg.txt"
rm -rf "$fifos"
# The closing line is the host's, from the cases' file: the console's last lines may come after QEMU ends.
[ "$failed" = 0 ]

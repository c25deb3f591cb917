#!/usr/bin/env python3
"""The udev rule's installer as root meets lists a user wrote: it refuses every list whose rule,
ids or command are not its own, and installs nothing anywhere but its own rule in the rules folder.

The installs run in a mount namespace of their own (with a user namespace when the test is not run
as root) whose /etc is an overlay: what the script writes under /etc lands in the overlay's upper
folder, which the test reads, and the machine's /etc stays as it was. The script itself has no way
to be pointed elsewhere: any such way would be one more thing a list or a caller could aim at a
path root writes. groupadd, usermod and udevadm are stand-ins that record their arguments."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install-udev-rule.sh"))
RULE = "/etc/udev/rules.d/70-krn-scanner.rules"
STAND_INS = ("groupadd", "usermod", "udevadm")


def device_list(devices=("USB\\VID_F2C4&PID_01B3", "USB\\VID_F2C4&PID_01A9"), rule=RULE, command=SCRIPT,
                extra=""):
    lines = ["# The devices the driver package scanlld drives."]
    lines += ["device " + device for device in devices]
    if rule is not None:
        lines.append("udev-rule " + rule)
    if command is not None:
        lines.append("grant-command " + command)
    return "\n".join(lines) + "\n" + extra


class InstallUdevRuleTest(unittest.TestCase):
    def setUp(self):
        base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
        self.folder = tempfile.mkdtemp(prefix="udev-rule-test-", dir=base)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.elsewhere = os.path.join(self.folder, "elsewhere")
        self.stand_ins = os.path.join(self.folder, "bin")
        self.calls = os.path.join(self.folder, "calls")
        os.makedirs(self.stand_ins)
        for name in STAND_INS:
            path = os.path.join(self.stand_ins, name)
            with open(path, "w") as f:
                f.write('#!/bin/sh\necho "$(basename "$0") $*" >>"%s"\n' % self.calls)
            os.chmod(path, 0o755)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_script(self, *arguments):
        return subprocess.run(["bash", SCRIPT, *arguments], capture_output=True, text=True, timeout=120)

    def install(self, *arguments):
        """The script run to install, in a namespace whose /etc is an overlay; its result, and the
        files it left under /etc (paths relative to /etc)."""
        upper = os.path.join(self.folder, "upper")
        work = os.path.join(self.folder, "work")
        shutil.rmtree(upper, True)
        shutil.rmtree(work, True)
        os.makedirs(upper)
        os.makedirs(work)
        inner = ('mount -t overlay overlay -o lowerdir=/etc,upperdir="$1",workdir="$2" /etc || exit 97; '
                 'shift 2; PATH="$STAND_INS:$PATH" exec bash "$@"')
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if os.geteuid() != 0:
            namespace.insert(1, "--map-root-user")
        env = dict(os.environ, STAND_INS=self.stand_ins)
        try:
            result = subprocess.run(namespace + ["bash", "-c", inner, "inner", upper, work, SCRIPT, *arguments],
                                    capture_output=True, text=True, timeout=120, env=env)
        except FileNotFoundError:
            self.skipTest("no unshare here")
        if result.returncode == 97 or "unshare:" in result.stderr:
            self.skipTest("no private mount namespace with an overlay here: " + result.stderr.strip())
        left = []
        for folder, _, files in os.walk(upper):
            for name in files:
                left.append(os.path.relpath(os.path.join(folder, name), upper))
        return result, sorted(left), upper

    def test_refuses_a_list_whose_rule_ids_or_command_are_not_its_own(self):
        evil = os.path.join(self.elsewhere, "evil.rules")
        cases = {
            "rule elsewhere": device_list(rule=evil),
            "rule climbing out": device_list(rule="/etc/udev/rules.d/../../cron.d/70-krn-scanner"),
            "another rule name": device_list(rule="/etc/udev/rules.d/99-other.rules"),
            "command of another program": device_list(command="/bin/sh"),
            "this script with arguments": device_list(command=SCRIPT + " ; touch " + evil),
            "id of three digits": device_list(devices=("USB\\VID_F2C4&PID_01B",)),
            "id not hexadecimal": device_list(devices=("USB\\VID_F2C4&PID_01BG",)),
            "id of five digits": device_list(devices=("USB\\VID_F2C4&PID_01B30",)),
            "id with a rule behind it": device_list(devices=('USB\\VID_F2C4&PID_01B3", RUN+="/bin/sh',)),
            "unknown entry": device_list(extra="run /bin/sh\n"),
            "no rule": device_list(rule=None),
        }
        for name, text in cases.items():
            with self.subTest(name):
                path = self.write("case.devices", text)
                printed = self.run_script("--print", "--list", path)
                self.assertEqual(printed.returncode, 1, printed.stderr)
                self.assertEqual(printed.stdout, "")
                self.assertIn("install-udev-rule: ", printed.stderr)
                result, left, _ = self.install("--list", path)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(left, [])
                self.assertFalse(os.path.exists(self.elsewhere))
                self.assertFalse(os.path.exists(self.calls), "ran something for a refused list")

    def test_installs_only_its_own_rule_built_from_the_checked_ids(self):
        # A list whose path would end a comment line of the rule, and a lower-case id.
        listed = self.write("list\nRUN+=\"sh\".devices",
                            device_list(devices=("USB\\VID_F2C4&PID_01B3", "usb\\vid_1234&pid_00ab")))
        printed = self.run_script("--print", "--list", listed)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        result, left, upper = self.install("--list", listed, "--service-account", "scanhal")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(left, [os.path.relpath(RULE, "/etc")])
        installed = os.path.join(upper, os.path.relpath(RULE, "/etc"))
        self.assertEqual(stat.S_IMODE(os.stat(installed).st_mode), 0o644)
        with open(installed) as f:
            rule = f.read()
        self.assertEqual(rule, printed.stdout)
        self.assertNotIn("RUN", rule)
        self.assertIn('ATTR{idVendor}=="1234", ATTR{idProduct}=="00ab", TAG+="uaccess", GROUP="scanner"', rule)
        with open(self.calls) as f:
            calls = f.read().splitlines()
        self.assertIn("usermod -a -G scanner -- scanhal", calls)
        self.assertEqual(sorted(c for c in calls if c.startswith("udevadm trigger")),
                         ["udevadm trigger --subsystem-match=usb --attr-match=idVendor=1234",
                          "udevadm trigger --subsystem-match=usb --attr-match=idVendor=f2c4"])

    def test_refuses_an_account_name_that_is_no_name(self):
        path = self.write("good.devices", device_list())
        for account in ("-o", "a b", "root;x"):
            with self.subTest(account):
                result, left, _ = self.install("--list", path, "--service-account", account)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()

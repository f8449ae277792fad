#!/usr/bin/env python3
"""VANTREL3.COM on a PC whose BIOS is real x86 code: qemu (a 486, SeaBIOS and
its VGA BIOS) boots our test floppy, which runs the show with the coprocessor
marked absent. Keys go in by QMP (down, then up), text memory and the BIOS data
area come out by pmemsave, the colours by screendump. A rest is text memory
unchanged for a second of the PC's own BIOS clock (18 ticks), as the DOS check
counts it, and for half a second of qemu's time on the host's processor, so
that a host too busy to run the emulator for a while makes no rest (its PC
then takes the ticks it missed one after another); at each one the next key
is typed, and held until the PC has run. At the end rest_compare checks the
rests and the return against the stand-in. Every wait is bounded and qemu is
ended on every way out.

Usage: qemu_test.py FLOPPY.IMG rest_compare
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qmp import Failure, Qmp, end_qemu  # noqa: E402

RECORD = 0x600  # the floppy's record: state, port at start, trap address, ...
STATE_WAITING, STATE_RUNNING, STATE_RETURNED, STATE_X87, STATE_DOS = 1, 2, 3, 4, 5
TEXT, TEXT_BYTES = 0xB8000, 4000
LOW_BYTES = 0x500  # the vectors and the BIOS data area
TEXT_BEFORE, LOW_BEFORE = 0x700, 0x1700
REST_TICKS = 18  # of the BIOS clock, as the DOS check counts a rest
BIOS_CLOCK = 0x46C
POLL_SECONDS = 0.1
# How long qemu runs on the host's processor while a key is down or up:
# at a 486's speed, several of the show's frames.
GUEST_RUN_SECONDS = 0.05
# And while text memory stands still for a rest: the show waits flat out, so
# qemu runs all the while.
REST_RUN_SECONDS = 0.5
DEADLINE_SECONDS = 150
# xdotool's names, as rest_compare --keys prints them, in QEMU's key codes.
QCODES = {"Return": "ret", "Next": "pgdn", "Prior": "pgup", "Escape": "esc", "End": "end",
          "Home": "home", "Up": "up", "Down": "down", "ctrl": "ctrl"}


def qcodes(xdotool_keys):
    try:
        return [QCODES[k] for k in xdotool_keys.split("+")]
    except KeyError as e:
        raise Failure(f"no QEMU key code for {e}")


def main():
    floppy, compare = sys.argv[1], sys.argv[2]
    keys = subprocess.run([compare, "--keys"], check=True, capture_output=True,
                          text=True).stdout.split()
    work = tempfile.mkdtemp()
    qemu = None
    try:
        deadline = time.monotonic() + DEADLINE_SECONDS
        sock = os.path.join(work, "qmp.sock")
        log = open(os.path.join(work, "qemu.log"), "w")
        # retrace=precise: the default VGA flips the retrace bit on every read.
        qemu = subprocess.Popen(
            ["qemu-system-i386", "-name", "vantrel-check,debug-threads=on",
             "-cpu", "486", "-m", "4", "-display", "none",
             "-vga", "std,retrace=precise", "-drive", f"file={floppy},if=floppy,format=raw,readonly=on",
             "-boot", "a", "-qmp", f"unix:{sock},server=on,wait=off", "-nic", "none",
             "-serial", "none", "-parallel", "none", "-monitor", "none", "-no-reboot"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        qmp = Qmp(sock, deadline)
        # qemu's virtual CPU threads, by the names debug-threads gives them:
        # its other threads run too as they answer our questions.
        vcpus = [t for t in os.listdir(f"/proc/{qemu.pid}/task")
                 if open(f"/proc/{qemu.pid}/task/{t}/comm").read().startswith("CPU ")]
        if not vcpus:
            raise Failure("qemu named no thread of its virtual CPU (debug-threads)")
        scratch = os.path.join(work, "scratch")
        out = os.path.join(work, "record")
        os.mkdir(out)

        def record():
            data = qmp.memory(RECORD, 16, scratch)
            state = int.from_bytes(data[0:2], "little")
            if state == STATE_X87:
                offset = int.from_bytes(data[4:6], "little")
                segment = int.from_bytes(data[6:8], "little")
                raise Failure(f"a coprocessor instruction at {segment:04X}:{offset:04X} trapped "
                              "(CR0.EM set: there is no coprocessor)")
            if state == STATE_DOS:
                raise Failure(f"a DOS call the floppy does not answer: AX "
                              f"{int.from_bytes(data[8:10], 'little'):04X}")
            if qemu.poll() is not None:
                raise Failure(f"qemu ended ({qemu.returncode})")
            return state, data

        def wait_state(wanted, what):
            while record()[0] != wanted:
                if time.monotonic() > deadline:
                    raise Failure(f"out of time waiting for {what}")
                time.sleep(POLL_SECONDS)

        def ticks():
            return int.from_bytes(qmp.memory(BIOS_CLOCK, 4, scratch), "little")

        def save(name, text, low, picture=True):
            with open(os.path.join(out, name + ".text"), "wb") as f:
                f.write(text)
            with open(os.path.join(out, name + ".low"), "wb") as f:
                f.write(low)
            if picture:
                qmp.command("screendump", filename=os.path.join(out, name + ".ppm"))

        # A key stays down for two ticks of the PC's clock: the port gives
        # each byte once, so a release queued behind its make code before the
        # PC ran would take the key's place in the port at once, unseen by the
        # show's poll. On a busy host the PC can take its ticks one after
        # another when it runs again, its clock counting while it stood, so
        # the key also stays down until qemu has run for a while of the
        # host's processor: some frames of the show's, whatever the host.
        # The processor time of qemu's virtual CPU alone.
        def cpu_seconds():
            total = 0
            for task in vcpus:
                with open(f"/proc/{qemu.pid}/task/{task}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            return total / os.sysconf("SC_CLK_TCK")

        def guest_wait(n):
            start, ran_from = ticks(), cpu_seconds()
            while ticks() - start < n or cpu_seconds() - ran_from < GUEST_RUN_SECONDS:
                if time.monotonic() > deadline:
                    raise Failure("out of time: the PC's clock stands still")
                time.sleep(0.01)

        def type_key(xdotool_keys):
            codes = qcodes(xdotool_keys)
            for code in codes:
                qmp.keys([code], True)
                guest_wait(2)
            for code in reversed(codes):
                qmp.keys([code], False)
                guest_wait(1)

        # A rest: text memory changed since the last one, then stayed so for
        # 18 ticks of the PC's clock, while qemu ran for as long of the
        # host's processor (ticks taken one after another by a PC that stood
        # make no rest).
        last_rest_text = None

        def wait_rest(what):
            nonlocal last_rest_text
            seen, since, ran_from = None, 0, 0.0
            while True:
                record()
                now, ran = ticks(), cpu_seconds()
                text = qmp.memory(TEXT, TEXT_BYTES, scratch)
                if text != seen:
                    seen, since, ran_from = text, now, ran
                elif (text != last_rest_text and now - since >= REST_TICKS
                      and ran - ran_from >= REST_RUN_SECONDS):
                    last_rest_text = text
                    return text
                if time.monotonic() > deadline:
                    raise Failure(f"out of time waiting for {what}")
                time.sleep(POLL_SECONDS)

        wait_state(STATE_WAITING, "the floppy's wait for the key")
        type_key("Return")  # the key that starts the show
        wait_state(STATE_RUNNING, "the show to start")
        save("before", qmp.memory(TEXT_BEFORE, TEXT_BYTES, scratch),
             qmp.memory(LOW_BEFORE, LOW_BYTES, scratch), picture=False)
        for n, key in enumerate(keys, 1):
            text = wait_rest(f"rest {n}")
            save(f"rest{n}", text, qmp.memory(0, LOW_BYTES, scratch))
            type_key(key)
        wait_state(STATE_RETURNED, "the show's return")
        save("after", qmp.memory(TEXT, TEXT_BYTES, scratch), qmp.memory(0, LOW_BYTES, scratch))
        with open(os.path.join(out, "record"), "wb") as f:
            f.write(record()[1])
        if os.environ.get("KEEP_WORK"):
            shutil.copytree(out, os.environ["KEEP_WORK"], dirs_exist_ok=True)
        return subprocess.run([compare, "--qemu", out]).returncode
    except Failure as e:
        print(f"qemu check: {e}")
        return 1
    finally:
        if qemu is not None:
            end_qemu(qemu, os.path.join(work, "qemu.log"))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

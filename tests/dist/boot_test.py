#!/usr/bin/env python3
"""The release floppy booted by mistake, on a PC whose BIOS is real x86 code
(qemu with SeaBIOS): its boot sector says it is no system disk and waits for
a key; with the disk taken out, the key boots the PC's next device, a small
hard disk of ours that says it started. The screen is read from text memory
(pmemsave over QMP); every wait is bounded and qemu is ended on every way
out. SHOTS=DIR keeps the screen at the message as DIR/boot.ppm.

Usage: boot_test.py FLOPPY.IMG NEXT_DISK.IMG
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qmp import Failure, Qmp, end_qemu  # noqa: E402

TEXT, TEXT_BYTES = 0xB8000, 4000
BIOS_CLOCK = 0x46C
TICKS_PER_SECOND = 18
DEADLINE_SECONDS = 90
# The boot sector's words, line by line (dos/boot_sector.asm).
MESSAGE = [
    "Non-system disk: this floppy holds VANTREL3 for DOS.",
    "Start DOS, then type A:\\VANTREL3",
    "Replace the disk and press any key when ready",
]
NEXT_DEVICE = "the next boot device has started"


def main():
    floppy, next_disk = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    qemu = None
    try:
        deadline = time.monotonic() + DEADLINE_SECONDS
        # Copies: qemu writes to its disks.
        shutil.copy(floppy, os.path.join(work, "a.img"))
        shutil.copy(next_disk, os.path.join(work, "c.img"))
        sock = os.path.join(work, "qmp.sock")
        log = open(os.path.join(work, "qemu.log"), "w")
        qemu = subprocess.Popen(
            ["qemu-system-i386", "-cpu", "486", "-m", "4", "-display", "none",
             "-drive", f"file={os.path.join(work, 'a.img')},if=floppy,format=raw",
             "-drive", f"file={os.path.join(work, 'c.img')},if=ide,format=raw",
             "-boot", "order=ac,menu=off", "-qmp", f"unix:{sock},server=on,wait=off",
             "-nic", "none", "-serial", "none", "-parallel", "none", "-monitor", "none"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        qmp = Qmp(sock, deadline, qemu)
        scratch = os.path.join(work, "scratch")

        def screen():
            if qemu.poll() is not None:
                raise Failure(f"qemu ended ({qemu.returncode})")
            text = qmp.memory(TEXT, TEXT_BYTES, scratch)[0::2].decode("cp437")
            return [text[row:row + 80].rstrip() for row in range(0, 2000, 80)]

        def shown(lines):
            return "\n".join(line for line in lines if line)

        def wait_for(test, what):
            while True:
                lines = screen()
                if test(lines):
                    return lines
                if time.monotonic() > deadline:
                    raise Failure(f"out of time waiting for {what}; the screen:\n{shown(lines)}")
                time.sleep(0.1)

        def ticks():
            return int.from_bytes(qmp.memory(BIOS_CLOCK, 4, scratch), "little")

        def has_message(lines):
            return any(lines[i:i + len(MESSAGE)] == MESSAGE for i in range(len(lines)))

        wait_for(has_message, "the boot sector's message")
        if os.environ.get("SHOTS"):
            qmp.command("screendump", filename=os.path.join(os.environ["SHOTS"], "boot.ppm"))
        # It waits for the key: two seconds of the PC's own clock later the
        # screen is as it was.
        at_message, start = screen(), ticks()
        while ticks() - start < 2 * TICKS_PER_SECOND:
            if time.monotonic() > deadline:
                raise Failure("out of time: the PC's clock stands still")
            time.sleep(0.1)
        if screen() != at_message:
            raise Failure(f"the screen changed before any key:\n{shown(screen())}")

        qmp.command("eject", device="floppy0", force=True)
        for down in (True, False):
            qmp.keys(["ret"], down)
            time.sleep(0.1)
        wait_for(lambda lines: NEXT_DEVICE in lines, "the next boot device after the key")
        print("the floppy says it is no system disk, waits for a key, and boots the next device")
        return 0
    except Failure as e:
        print(f"boot check: {e}")
        return 1
    finally:
        if qemu is not None:
            end_qemu(qemu, os.path.join(work, "qemu.log"))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

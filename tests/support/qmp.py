"""QEMU's machine protocol (QMP) over its Unix socket, for the tests that
drive qemu: commands, the guest's memory, keys."""

import json
import socket
import subprocess
import time


class Failure(Exception):
    pass


class Qmp:
    def __init__(self, path, deadline, qemu=None):
        """Connects by `deadline` (time.monotonic()); fails at once if the
        `qemu` process given ends first."""
        self.deadline = deadline
        self.sock = socket.socket(socket.AF_UNIX)
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if qemu is not None and qemu.poll() is not None:
                    raise Failure(f"qemu ended ({qemu.returncode})")
                if time.monotonic() > deadline:
                    raise Failure("no QMP socket")
                time.sleep(0.05)
        self.sock.settimeout(20)
        self.stream = self.sock.makefile("rw")
        self.stream.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            line = self.stream.readline()
            if not line:
                raise Failure(f"qemu closed QMP during {name}")
            message = json.loads(line)
            if "event" in message:
                continue
            if "error" in message:
                raise Failure(f"{name}: {message['error'].get('desc')}")
            return message.get("return")

    def memory(self, address, size, path):
        self.command("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            return f.read()

    def keys(self, codes, down):
        events = [{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": c}}}
                  for c in codes]
        self.command("input-send-event", events=events)


def end_qemu(qemu, log_path):
    """Ends qemu (asked, then killed after 10 s) and shows the end of its log."""
    qemu.terminate()
    try:
        qemu.wait(10)
    except subprocess.TimeoutExpired:
        qemu.kill()
        qemu.wait()
    with open(log_path) as f:
        for line in f.read().splitlines()[-10:]:
            print(f"  qemu: {line}")

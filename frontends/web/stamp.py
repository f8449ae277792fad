#!/usr/bin/env python3
"""Gives the page's files one identity: the build's.

    stamp.py IN_DIR OUT_DIR

Every file of IN_DIR goes to OUT_DIR, with the build's name put in place of
%VANTREL_BUILD% (in the page, its script and its service worker), the
SHA-256 of the .wasm the script takes in place of %VANTREL_WASM_INTEGRITY%,
and the script's and the .wasm's in the service worker's %VANTREL_INTEGRITY%.
The build's name is a hash of all of IN_DIR, so that a byte changed in any
file makes another build, with URLs, a cache and a service worker of its own.
A file of OUT_DIR that would come out the same is left as it is.
"""
import base64
import hashlib
import json
import os
import sys
import tempfile

# The page is 200 kB: a file past this is not one of it.
LONGEST_FILE = 16 << 20
SCRIPT = 'vantrel3.js'
WASM = 'vantrel3.wasm'
# The files that carry the build's name, and what each must hold.
MARKS = {
    'index.html': ['%VANTREL_BUILD%'],
    SCRIPT: ['%VANTREL_BUILD%', '%VANTREL_WASM_INTEGRITY%'],
    'service-worker.js': ['%VANTREL_BUILD%', '%VANTREL_INTEGRITY%'],
}


def integrity(data):
    return 'sha256-' + base64.b64encode(hashlib.sha256(data).digest()).decode('ascii')


def read(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        if os.path.getsize(path) > LONGEST_FILE:
            raise SystemExit(f'stamp.py: {path} is larger than {LONGEST_FILE} bytes')
        with open(path, 'rb') as f:
            files[name] = f.read()
    for name, marks in MARKS.items():
        if name not in files:
            raise SystemExit(f'stamp.py: no {name} in {folder}')
        for mark in marks:
            if mark.encode() not in files[name]:
                raise SystemExit(f'stamp.py: {name} has no {mark}')
    if WASM not in files:
        raise SystemExit(f'stamp.py: no {WASM} in {folder}')
    return files


def build_name(files):
    whole = hashlib.sha256()
    for name, data in files.items():
        whole.update(name.encode() + b'\0' + str(len(data)).encode() + b'\0' + data)
    return whole.hexdigest()[:16]


def stamp(files):
    build = build_name(files).encode()
    out = dict(files)
    out[SCRIPT] = (files[SCRIPT].replace(b'%VANTREL_BUILD%', build)
                   .replace(b'%VANTREL_WASM_INTEGRITY%', integrity(files[WASM]).encode()))
    out['index.html'] = files['index.html'].replace(b'%VANTREL_BUILD%', build)
    kept = json.dumps({SCRIPT: integrity(out[SCRIPT]), WASM: integrity(files[WASM])},
                      sort_keys=True)
    out['service-worker.js'] = (files['service-worker.js'].replace(b'%VANTREL_BUILD%', build)
                                .replace(b'%VANTREL_INTEGRITY%', kept.encode()))
    return out


def write(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix='.stamp-')
    try:
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    if len(sys.argv) != 3:
        raise SystemExit('usage: stamp.py IN_DIR OUT_DIR')
    source, target = sys.argv[1:]
    files = stamp(read(source))
    os.makedirs(target, exist_ok=True)
    for name, data in files.items():
        write(os.path.join(target, name), data)


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Independent reader and writer of Tarnwick project files (.tw).

A project file is the project text compressed as one Zstandard frame and
sealed with ChaCha20-Poly1305 (RFC 8439, empty associated data):

    ciphertext | 16-byte tag | 12-byte nonce

The key is the password's bytes followed by zero bytes up to 32.

This tool shares no code with the application: sealing uses the Python
"cryptography" package, compression the `zstd` command-line tool.

    tw_reference.py seal TEXT_FILE PROJECT_FILE [--password P]
    tw_reference.py open PROJECT_FILE TEXT_FILE [--password P]
    tw_reference.py inspect PROJECT_FILE REPORT_FILE [--password P]

    tw_reference.py utf8 CASES_FILE REPORT_FILE

inspect opens the file and writes its frame's header flags as JSON:
{"frames": n, "checksum": bool, "dictionary": bool, "content_size": n|null}.

utf8 reads one hex-encoded byte string per line and writes, per line, how
Python's strict UTF-8 decoder judges it: "ok", "invalid LENGTH INDEX" or
"incomplete INDEX".

Without --password the key comes from TARNWICK_PROJECT_PASSWORD, else the
default password. Exit status 0 on success, 1 with a message on stderr when
the file does not open.
"""

import argparse
import json
import os
import subprocess
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

DEFAULT_PASSWORD = "ruby-kelp-moon-oar"
KEY_SIZE = 32
TAG_SIZE = 16
NONCE_SIZE = 12


def key_from(password: str) -> bytes:
    raw = password.encode("utf-8")
    if len(raw) > KEY_SIZE:
        raise SystemExit("password longer than 32 bytes")
    return raw + b"\0" * (KEY_SIZE - len(raw))


def zstd(args, data: bytes) -> bytes:
    done = subprocess.run(["zstd", "-q", "-c", *args], input=data,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise SystemExit("zstd failed: " + done.stderr.decode(errors="replace").strip())
    return done.stdout


def seal(text: bytes, key: bytes) -> bytes:
    text.decode("utf-8")  # the project text is UTF-8
    compressed = zstd(["-3", "--no-check"], text)
    nonce = os.urandom(NONCE_SIZE)
    sealed = ChaCha20Poly1305(key).encrypt(nonce, compressed, None)  # ciphertext | tag
    return sealed + nonce


def open_file(data: bytes, key: bytes) -> bytes:
    if len(data) < TAG_SIZE + NONCE_SIZE:
        raise SystemExit("file too short: %d bytes" % len(data))
    nonce = data[-NONCE_SIZE:]
    try:
        compressed = ChaCha20Poly1305(key).decrypt(nonce, data[:-NONCE_SIZE], None)
    except InvalidTag:
        raise SystemExit("tag mismatch")
    # The CLI accepts concatenated frames; the format allows exactly one.
    frames = count_frames(compressed)
    if frames != 1:
        raise SystemExit("expected exactly one zstd frame, found %d" % frames)
    text = zstd(["-d"], compressed)
    text.decode("utf-8")
    return text


def count_frames(data: bytes) -> int:
    """Walks the frame and block headers (RFC 8878) to count the frames."""
    pos = 0
    count = 0
    while pos < len(data):
        pos = skip_frame(data, pos)
        count += 1
    return count


def frame_header(data: bytes) -> dict:
    """Flags of the first frame's header."""
    if int.from_bytes(data[0:4], "little") != 0xFD2FB528:
        raise SystemExit("not a zstd frame")
    descriptor = data[4]
    fcs_flag = descriptor >> 6
    single_segment = (descriptor >> 5) & 1
    content_size = None
    if fcs_flag != 0 or single_segment:
        start = 5 + (0 if single_segment else 1) + [0, 1, 2, 4][descriptor & 3]
        width = [1, 2, 4, 8][fcs_flag]
        content_size = int.from_bytes(data[start:start + width], "little") + (256 if width == 2 else 0)
    return {"checksum": bool((descriptor >> 2) & 1), "dictionary": (descriptor & 3) != 0,
            "content_size": content_size}


def inspect(data: bytes, key: bytes) -> bytes:
    open_file(data, key)
    nonce = data[-NONCE_SIZE:]
    compressed = ChaCha20Poly1305(key).decrypt(nonce, data[:-NONCE_SIZE], None)
    report = {"frames": count_frames(compressed), **frame_header(compressed)}
    return json.dumps(report).encode()


def skip_frame(data: bytes, pos: int) -> int:
    magic = int.from_bytes(data[pos:pos + 4], "little")
    if magic & 0xFFFFFFF0 == 0x184D2A50:  # skippable frame
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        return pos + 8 + size
    if magic != 0xFD2FB528:
        raise SystemExit("not a zstd frame at offset %d" % pos)
    descriptor = data[pos + 4]
    fcs_flag = descriptor >> 6
    single_segment = (descriptor >> 5) & 1
    checksum = (descriptor >> 2) & 1
    dict_id_flag = descriptor & 3
    header = 1 + (0 if single_segment else 1) + [0, 1, 2, 4][dict_id_flag]
    header += [1 if single_segment else 0, 2, 4, 8][fcs_flag]
    pos += 4 + header
    while True:
        block = int.from_bytes(data[pos:pos + 3], "little")
        last = block & 1
        kind = (block >> 1) & 3
        size = block >> 3
        pos += 3 + (1 if kind == 1 else size)  # RLE blocks carry one byte
        if last:
            break
    return pos + (4 if checksum else 0)


def utf8_report(cases: bytes, _key) -> bytes:
    lines = []
    for line in cases.decode("ascii").splitlines():
        try:
            bytes.fromhex(line).decode("utf-8")
            lines.append("ok")
        except UnicodeDecodeError as e:
            if e.reason == "unexpected end of data":
                lines.append("incomplete %d" % e.start)
            else:
                lines.append("invalid %d %d" % (e.end - e.start, e.start))
    return ("\n".join(lines) + "\n").encode()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["seal", "open", "inspect", "utf8"])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--password")
    args = parser.parse_args()
    password = args.password
    if password is None:
        password = os.environ.get("TARNWICK_PROJECT_PASSWORD", DEFAULT_PASSWORD)
    key = key_from(password)
    with open(args.source, "rb") as f:
        data = f.read()
    run = {"seal": seal, "open": open_file, "inspect": inspect, "utf8": utf8_report}[args.command]
    out = run(data, key)
    with open(args.target, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

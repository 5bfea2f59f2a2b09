#!/usr/bin/env python3
"""A companion client of pellory-host, from start to echo, with the Python standard library only.

It plays both roles that a real deployment splits between two programs: the parent, which starts
the host, reads its records on standard output and writes its own nonce on standard input; and
the companion client, which connects to the loopback socket, pins the certificate by its
thumbprint, passes the nonce handshake and asks the page to echo a message.

    python3 examples/companion_client.py                       # builds and starts the host with scripts/run
    python3 examples/companion_client.py --transport tcp
    python3 examples/companion_client.py -- build/pellory-host # a host already built (needs DISPLAY)

The host's answers come from its page, so it needs somewhere to run one: scripts/run starts it
under Xvfb when there is no display. Exits 0 when the handshake and the echo came back as
expected, 1 otherwise.
"""

import argparse
import hashlib
import json
import os
import queue
import secrets
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time

NONCE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@#$%^&*()"
HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def new_request_id():
    # The host checks request ids across all its clients: two that count from "1" meet, and the
    # second one's request is answered with a failure. Random ids keep clear of the others'.
    return secrets.token_hex(16)


def new_nonce():
    """32 characters of the nonce alphabet, from a secure random source."""
    return "".join(secrets.choice(NONCE_ALPHABET) for _ in range(32))


class Parent:
    """The host as a child process: its records on standard output, its nonce on standard input."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=self._read_stdout, daemon=True).start()

    def _read_stdout(self):
        # Keeps reading to the end: a parent that stops reading holds the page's lines up.
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def next_record(self, deadline=None):
        """The next {"type", "value"} record; the page's own lines on standard output are skipped.
        Without a deadline it waits as long as the host runs (scripts/run builds it first)."""
        while True:
            try:
                wait = None if deadline is None else max(0.0, deadline - time.monotonic())
                line = self.lines.get(timeout=wait)
            except queue.Empty:
                raise Failure("the host wrote no record in time") from None
            if line is None:
                raise Failure("the host ended (exit status %s)" % self.process.wait())
            try:
                record = json.loads(line)
            except ValueError:
                continue
            if isinstance(record, dict) and set(record) == {"type", "value"}:
                return record

    def send_nonce(self, nonce):
        self.process.stdin.write((json.dumps({"type": "nonce", "value": nonce}) + "\n").encode())
        self.process.stdin.flush()

    def stop(self, timeout):
        """Closing standard input is how a parent ends the host."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def connect(port, transport, thumbprint, timeout):
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    if transport == "tcp":
        return sock
    # The certificate is self-signed and new on every start: no authority vouches for it, its
    # SHA-256 thumbprint from the host's record does.
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    tls = context.wrap_socket(sock, server_hostname="localhost")
    seen = hashlib.sha256(tls.getpeercert(binary_form=True)).hexdigest().upper()
    if seen != thumbprint:
        tls.close()
        raise Failure("certificate thumbprint %s is not the host's %s" % (seen, thumbprint))
    return tls


def send_frame(sock, message):
    body = json.dumps(message, ensure_ascii=False).encode("utf-8")
    sock.sendall(struct.pack("<I", len(body)) + body)


def read_exactly(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise Failure("the host closed the connection")
        data += chunk
    return data


def read_frame(sock):
    (length,) = struct.unpack("<I", read_exactly(sock, 4))
    return json.loads(read_exactly(sock, length).decode("utf-8"))


def ask(sock, message):
    send_frame(sock, message)
    try:
        answer = read_frame(sock)
    except socket.timeout:
        raise Failure("no answer to %s in time (is a page running?)" % message["action"]) from None
    print("%s answer: %s" % (message["action"], json.dumps(answer, ensure_ascii=False)))
    return answer


def run(command, transport, timeout):
    parent_nonce = new_nonce()
    parent = Parent(command + ["--transport", transport])
    try:
        # port, a "Listening on" log line and the server's nonce come first; the listener waits
        # for the parent's nonce before it prepares TLS and accepts connections.
        record = parent.next_record()
        records = {record["type"]: record["value"]}
        deadline = time.monotonic() + timeout
        while not {"port", "nonce"} <= records.keys():
            record = parent.next_record(deadline)
            records[record["type"]] = record["value"]
        parent.send_nonce(parent_nonce)
        if transport != "tcp":
            while "cert_thumbprint" not in records:
                record = parent.next_record(deadline)
                records[record["type"]] = record["value"]
        print("host records: %s" % json.dumps(records))

        sock = connect(int(records["port"]), transport, records.get("cert_thumbprint"), timeout)
        with sock:
            handshake = {
                "id": new_request_id(),
                "type": "request",
                "action": "handshake",
                "data": {
                    "client": "companion-example",
                    "version": "1.0.0",
                    "protocolVersion": 0,
                    "containerId": "example",
                    "options": {"nonce": parent_nonce},
                },
            }
            answer = ask(sock, handshake)
            data = answer.get("data", {})
            if data.get("status") != "success":
                raise Failure("the handshake failed")
            if data.get("data", {}).get("options", {}).get("nonce") != records["nonce"]:
                raise Failure("the handshake answer does not carry the host's nonce")

            text = {"text": "hello from a companion ✓", "n": 3}
            echo_id = new_request_id()
            answer = ask(sock, {"id": echo_id, "type": "request", "action": "echo", "data": text})
            if answer.get("id") != echo_id or answer.get("data") != {"status": "success", "data": text}:
                raise Failure("the echo did not come back unchanged")
    finally:
        status = parent.stop(timeout=15)
    print("host exited with status %s" % status)
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--transport", choices=["tls", "portable-tls", "tcp"], default="tls")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds to wait for each step (default 120: the page starts first)")
    parser.add_argument("command", nargs="*",
                        help="how to start the host (default: scripts/run); --transport is appended")
    args = parser.parse_args()
    command = args.command or [os.path.join(HERE, "..", "scripts", "run")]
    try:
        status = run(command, args.transport, args.timeout)
    except (Failure, OSError, ValueError, ssl.SSLError) as error:
        print("companion_client: %s" % error, file=sys.stderr)
        return 1
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

"""page_socket.py - the live page's WebSocket, as the tests and benchmarks of
`panelhost serve` speak it from Python: the opening handshake, masked
frames out, and whole messages read from what came in, pings answered and
a close remembered on the way.

    ws = PageSocket(port)          # ws.status: 101 when the page was taken
    ws.send("view 1024 0")
    ws.take(ws.sock.recv(1 << 20)) # -> [(opcode, payload), ...]
"""
import base64
import os
import socket
import struct

TEXT, BINARY, CLOSE, PING, PONG = 0x1, 0x2, 0x8, 0x9, 0xA


class PageSocket:
    def __init__(self, port, small_buffer=False, timeout=60):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if small_buffer:  # a page slow to take what is sent: the server's queue, not the kernel's, holds it
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.timeout = timeout
        self.sock.settimeout(timeout)
        self.sock.connect(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        host = f"127.0.0.1:{port}"
        self.sock.sendall((f"GET /ws HTTP/1.1\r\nHost: {host}\r\nOrigin: http://{host}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        buf = b""
        while b"\r\n\r\n" not in buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            buf += chunk
        head, _, self.buf = buf.partition(b"\r\n\r\n")
        self.status = int(head.split(b" ")[1]) if head else 0
        # The server's words when it closed the page (None while open).
        self.closed_reason = None

    def send_frame(self, op, data):
        """One masked frame, sent whole (blocking for it, whatever the
        socket's mode); raises OSError when the server is gone."""
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            head = bytes([0x80 | op, 0x80 | n])
        elif n < 1 << 16:
            head = bytes([0x80 | op, 0x80 | 126]) + struct.pack(">H", n)
        else:
            head = bytes([0x80 | op, 0x80 | 127]) + struct.pack(">Q", n)
        mode = self.sock.gettimeout()
        self.sock.settimeout(self.timeout)
        try:
            self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        finally:
            self.sock.settimeout(mode)

    def send(self, text):
        self.send_frame(TEXT, text.encode())

    def take(self, chunk=b""):
        """Adds what came and returns every whole message now at hand, as
        (opcode, payload): pings are answered and a close is kept in
        closed_reason, neither returned."""
        self.buf += chunk
        out = []
        while len(self.buf) >= 2:
            op, n = self.buf[0] & 0x0F, self.buf[1] & 0x7F
            at = 2
            if n == 126:
                if len(self.buf) < 4:
                    break
                n, at = struct.unpack(">H", self.buf[2:4])[0], 4
            elif n == 127:
                if len(self.buf) < 10:
                    break
                n, at = struct.unpack(">Q", self.buf[2:10])[0], 10
            if len(self.buf) < at + n:
                break
            payload, self.buf = self.buf[at:at + n], self.buf[at + n:]
            if op == PING:
                self.send_frame(PONG, payload)
            elif op == CLOSE:
                self.closed_reason = payload[2:].decode(errors="replace")
            else:
                out.append((op, payload))
        return out

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def http_exchange(port, request, timeout=60):
    """One HTTP request (a str, head and all) sent to the server on
    127.0.0.1:PORT; the reply's bytes, read until the server closes, or
    until its head is in when it does not say it will close."""
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    try:
        s.sendall(request.encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            if b"\r\n\r\n" in data and b"Connection: close" not in data:
                break
        return data
    finally:
        s.close()

#!/usr/bin/env python3
"""A small HTTP server for the page-loading tests.

Listens on one free port on both 127.0.0.1 and 127.0.0.2, prints "PORT <n>" and then one
"GET <path>" line per request on standard output. It stops when standard input closes, so it
never outlives the test. The large pages are made as they are sent; nothing big is stored.
"""
import http.server
import sys
import threading
import time
import urllib.parse

PAGE = '<img src="img/logo.gif"> caf\u00e9'.encode("utf-8")

ROUTES = {
    "/dir/page.html": PAGE,
    "/latin1.html": b'<p>caf\xe9</p><img src="a.gif">',
    "/nul.html": b"<p>before</p>\x00<p>after</p>",
    "/slow.html": PAGE,
    "/secret": b"<p>the internal service's answer</p>",
}

CHUNK = b"a" * 65536
PORT = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # for chunked replies

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def body(self, total):
        """Writes `total` bytes of "a" (or until the client goes), a chunk at a time."""
        sent = 0
        try:
            while total is None or sent < total:
                part = CHUNK if total is None else CHUNK[: min(len(CHUNK), total - sent)]
                if self.chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                else:
                    self.wfile.write(part)
                sent += len(part)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        print("GET " + self.path, flush=True)
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        self.chunked = False
        if path == "/redirect":
            return self.redirect("/dir/page.html")
        if path == "/to-secret":
            return self.redirect("http://127.0.0.2:%d/secret" % PORT)
        if path == "/to-localhost":
            return self.redirect("http://localhost:%d/secret" % PORT)
        if path == "/loop":
            return self.redirect("/loop?n=%d" % (int(query.get("n", ["0"])[0]) + 1))
        if path == "/endless":
            # Chunked, never ending.
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.chunked = True
            return self.body(None)
        if path == "/huge":
            # Says 3 GB up front; sends until the client goes.
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(3 * 1024**3))
            self.end_headers()
            return self.body(3 * 1024**3)
        if path in ("/sized", "/stream"):
            # n bytes, with their Content-Length or (stream) ended by closing the connection.
            n = int(query["n"][0])
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            if path == "/sized":
                self.send_header("Content-Length", str(n))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            return self.body(n)
        if path == "/stall":
            # Begins the page, then sends nothing more.
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"<p>begun")
            self.wfile.flush()
            time.sleep(30)
            return
        body = ROUTES.get(path)
        if body is None:
            self.send_error(404)
            return
        if path == "/slow.html":
            time.sleep(1.5)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    global PORT
    # The same port on a second loopback address: a redirect there reaches a real server.
    for _ in range(20):
        first = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        try:
            second = http.server.ThreadingHTTPServer(("127.0.0.2", first.server_address[1]), Handler)
            break
        except OSError:
            first.server_close()
    else:
        sys.exit("no port free on both 127.0.0.1 and 127.0.0.2")
    PORT = first.server_address[1]
    serve(first)
    serve(second)
    print("PORT %d" % PORT, flush=True)
    sys.stdin.read()
    first.shutdown()
    second.shutdown()


if __name__ == "__main__":
    main()

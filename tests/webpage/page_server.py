#!/usr/bin/env python3
"""A small HTTP server for the page-loading tests.

Binds a free loopback port, prints "PORT <n>" and then one "GET <path>" line per request on
standard output. It stops when standard input closes, so it never outlives the test.
"""
import http.server
import sys
import threading
import time

PAGE = '<img src="img/logo.gif"> caf\u00e9'.encode("utf-8")

ROUTES = {
    "/dir/page.html": PAGE,
    "/latin1.html": b'<p>caf\xe9</p><img src="a.gif">',
    "/nul.html": b"<p>before</p>\x00<p>after</p>",
    "/slow.html": PAGE,
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("GET " + self.path, flush=True)
        path = self.path.split("?", 1)[0]
        if path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/dir/page.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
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


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the built page (a plain static folder) on this machine only.

    serve.py SITE_DIR [--port N]

Prints one line with the address, then serves until interrupted. Only 127.0.0.1 is listened
on, no directory is ever listed, and only files whose real path lies inside SITE_DIR are
served: a symbolic link that leads out of the folder is answered as a missing file. A path
that cannot name a file (a NUL byte in it, say) is answered with 400. A connection that sends
nothing for IDLE_TIMEOUT seconds is closed, and when the process runs out of file descriptors
it waits a moment before accepting again, rather than spinning on the connections it cannot
take.
"""
import argparse
import errno
import functools
import http
import http.server
import os
import sys
import time

IDLE_TIMEOUT = 10  # seconds; the page's own requests come at once
# After a failed accept() for want of descriptors: long enough not to spin, short enough
# that a freed descriptor is soon used.
ACCEPT_BACKOFF = 0.05


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".webmanifest": "application/manifest+json",
    }

    def __init__(self, *args, directory, **kwargs):
        self.site_root = os.path.realpath(directory)
        super().__init__(*args, directory=directory, **kwargs)

    def end_headers(self):
        # A rebuilt page is picked up on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if "\0" in path or any(ord(c) < 32 for c in path):
            self.send_error(http.HTTPStatus.BAD_REQUEST, "Bad path")
            return None
        # Symbolic links are followed by the file system, so the check is on the real path,
        # and of the index file a folder's address stands for.
        real = os.path.realpath(path)
        if os.path.isdir(real):
            real = os.path.realpath(os.path.join(real, "index.html"))
        if os.path.commonpath([self.site_root, real]) != self.site_root:
            self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(http.HTTPStatus.NOT_FOUND, "Not found")
        return None

    def log_message(self, format, *args):
        pass


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # a browser opens several connections at once

    def get_request(self):
        try:
            return super().get_request()
        except OSError as error:
            if error.errno in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                # The listening socket stays readable while the connection waits: without a
                # pause, the loop would try again at once, forever.
                time.sleep(ACCEPT_BACKOFF)
            raise

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer is no news; anything else is one line, never a
        # traceback.
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            return
        print(f"web: {client_address[0]}: {type(error).__name__}: {error}", file=sys.stderr)


def make_server(site_dir, port, host="127.0.0.1", idle_timeout=IDLE_TIMEOUT):
    """An HTTP server for site_dir on host:port (port 0: any free one), not yet serving."""
    # StreamRequestHandler gives every connection's socket the class's timeout.
    handler = type("Handler", (SiteHandler,), {"timeout": idle_timeout})
    return SiteServer((host, port), functools.partial(handler, directory=str(site_dir)))


def main():
    parser = argparse.ArgumentParser(description="Serve the Vorlimba page on 127.0.0.1.")
    parser.add_argument("site_dir")
    parser.add_argument("--port", type=int, default=8180)
    args = parser.parse_args()
    if not os.path.isdir(args.site_dir):
        print(f"web: no page in {args.site_dir!r} (scripts/web --build-only builds it)",
              file=sys.stderr)
        return 1
    try:
        server = make_server(args.site_dir, args.port)
    except OSError as error:
        print(f"web: cannot listen on 127.0.0.1:{args.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"Vorlimba is served at http://127.0.0.1:{server.server_address[1]}/ "
          "(Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Serves the built page (a plain static folder) on this machine only.

    serve.py SITE_DIR [--port N]

Prints one line with the address, then serves until interrupted. Only 127.0.0.1 is listened
on, no directory is ever listed, and only files whose real path lies inside SITE_DIR are
served: a symbolic link that leads out of the folder is answered as a missing file. A path
that cannot name a file (a NUL byte in it, say) is answered with 400. A connection that sends
nothing for IDLE_TIMEOUT seconds is closed, and so is one whose request has not arrived whole
HEADER_TIMEOUT seconds after it began, however it trickles in; at most MAX_CONNECTIONS are
served at once (fewer under a low limit on file descriptors), the others wait to be accepted.
When the process runs out of file descriptors all the same, it waits a moment before accepting
again, rather than spinning on the connections it cannot take.

Every file goes out with an ETag made of its bytes, and a browser's copy is confirmed (304)
only when its tag is the file's: a rebuilt or rolled-back site is seen at once, whatever the
files' dates say.
"""
import argparse
import errno
import functools
import hashlib
import http
import http.server
import io
import os
import resource
import socket
import sys
import threading
import time

IDLE_TIMEOUT = 10  # seconds; the page's own requests come at once
HEADER_TIMEOUT = 10  # seconds for a request line and its headers, all told
MAX_CONNECTIONS = 64  # served at once; a page load opens a handful
# Descriptors the process keeps besides its connections: standard streams, the listening
# socket, Python's own.
OTHER_DESCRIPTORS = 16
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

    header_timeout = HEADER_TIMEOUT

    def handle_one_request(self):
        # The idle timeout bounds each read; this bounds them all together, so that a client
        # sending a byte now and then cannot hold the connection for ever.
        self.request_read = False
        deadline = threading.Timer(self.header_timeout, self.too_slow)
        deadline.daemon = True
        deadline.start()
        try:
            super().handle_one_request()
        finally:
            deadline.cancel()

    def parse_request(self):
        # Reads the headers too.
        whole = super().parse_request()
        self.request_read = True
        return whole

    def too_slow(self):
        if not self.request_read:
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def end_headers(self):
        # A rebuilt page is picked up on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if "\0" in path or any(ord(c) < 32 for c in path) or not nameable(path):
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
        if os.path.isdir(path) and not self.path.split("?", 1)[0].endswith("/"):
            return super().send_head()  # sent on to the folder's address with its slash
        try:
            with open(real, "rb") as f:
                body = f.read()
        except OSError as error:
            if error.errno in (errno.EACCES, errno.EPERM):
                self.send_error(http.HTTPStatus.FORBIDDEN, "The file cannot be read")
            elif error.errno in (errno.ENOENT, errno.ENOTDIR, errno.EISDIR, errno.ELOOP):
                self.send_error(http.HTTPStatus.NOT_FOUND, "File not found")
            else:
                self.send_error(http.HTTPStatus.SERVICE_UNAVAILABLE, "The file cannot be read now")
            return None
        tag = '"%s"' % hashlib.sha256(body).hexdigest()[:32]
        if tag in (t.strip() for t in self.headers.get("If-None-Match", "").split(",")):
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_header("ETag", tag)
            self.end_headers()
            return None
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-type", self.guess_type(real))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.end_headers()
        return io.BytesIO(body)

    def list_directory(self, path):
        self.send_error(http.HTTPStatus.NOT_FOUND, "Not found")
        return None

    def log_message(self, format, *args):
        pass


def nameable(path):
    """Whether `path` can name a file here at all (a lone UTF-16 surrogate cannot)."""
    try:
        os.fsencode(path)
        return True
    except UnicodeError:
        return False


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # a browser opens several connections at once

    def __init__(self, *args, max_connections=MAX_CONNECTIONS, **kwargs):
        # Each connection served holds its socket and, for a moment, the file it sends: under a
        # low limit on descriptors, fewer are served at once, so that a file can always be
        # opened for the ones that are.
        allowed, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
        if allowed != resource.RLIM_INFINITY:
            max_connections = max(1, min(max_connections, (allowed - OTHER_DESCRIPTORS) // 2))
        self.slots = threading.BoundedSemaphore(max_connections)
        super().__init__(*args, **kwargs)

    def get_request(self):
        # With every slot taken, a connection waits in the listening queue; the wait is cut
        # short now and then so that the loop still sees a request to stop.
        if not self.slots.acquire(timeout=0.5):
            raise OSError(errno.EAGAIN, "every connection is being served")
        try:
            return super().get_request()
        except OSError as error:
            self.slots.release()
            if error.errno in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                # The listening socket stays readable while the connection waits: without a
                # pause, the loop would try again at once, forever.
                time.sleep(ACCEPT_BACKOFF)
            raise

    def shutdown_request(self, request):
        # Called once for every connection accepted, whatever became of it.
        try:
            super().shutdown_request(request)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer is no news; anything else is one line, never a
        # traceback.
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            return
        print(f"web: {client_address[0]}: {type(error).__name__}: {error}", file=sys.stderr)


def make_server(site_dir, port, host="127.0.0.1", idle_timeout=IDLE_TIMEOUT,
                header_timeout=HEADER_TIMEOUT, max_connections=MAX_CONNECTIONS):
    """An HTTP server for site_dir on host:port (port 0: any free one), not yet serving."""
    # StreamRequestHandler gives every connection's socket the class's timeout.
    handler = type("Handler", (SiteHandler,), {"timeout": idle_timeout,
                                               "header_timeout": header_timeout})
    return SiteServer((host, port), functools.partial(handler, directory=str(site_dir)),
                      max_connections=max_connections)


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

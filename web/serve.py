#!/usr/bin/env python3
"""Serves the built page (a plain static folder) on this machine only.

    serve.py SITE_DIR [--port N]

Prints one line with the address, then serves until interrupted. Only 127.0.0.1 is listened
on, only files inside SITE_DIR are served, and no directory is ever listed.
"""
import argparse
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # A rebuilt page is picked up on the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def log_message(self, format, *args):
        pass


def make_server(site_dir, port, host="127.0.0.1"):
    """An HTTP server for site_dir on host:port (port 0: any free one), not yet serving."""
    handler = functools.partial(SiteHandler, directory=str(site_dir))
    server = http.server.ThreadingHTTPServer((host, port), handler)
    server.daemon_threads = True
    return server


def main():
    parser = argparse.ArgumentParser(description="Serve the Vorlimba page on 127.0.0.1.")
    parser.add_argument("site_dir")
    parser.add_argument("--port", type=int, default=8180)
    args = parser.parse_args()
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

#!/usr/bin/env python3
"""The page's web server (web/serve.py), from outside, as a browser or a prober meets it: what
it serves and refuses, and that idle connections neither starve it nor make it spin.

    serve_test.py
"""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "..", "web", "serve.py")
# Bounds that tell a hang from a slow machine, not speed targets.
ANSWER_WITHIN_S = 20


class Server:
    """serve.py's server on a free port, in a process of its own with the idle timeout given
    and, if asked, fewer file descriptors allowed."""

    def __init__(self, site, idle_timeout=10, file_limit=None, header_timeout=10,
                 max_connections=64):
        code = ("import resource, sys; sys.path.insert(0, %r); import serve\n" %
                os.path.dirname(SERVE))
        if file_limit:
            code += "resource.setrlimit(resource.RLIMIT_NOFILE, (%d, %d))\n" % (file_limit,
                                                                               file_limit)
        code += ("s = serve.make_server(%r, 0, idle_timeout=%r, header_timeout=%r, "
                 "max_connections=%r)\n"
                 "print(s.server_address[1], flush=True)\n"
                 "s.serve_forever()\n" % (site, idle_timeout, header_timeout, max_connections))
        self.process = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def request(self, path, method="GET", headers=()):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=ANSWER_WITHIN_S)
        try:
            connection.putrequest(method, path, skip_accept_encoding=True)
            for name, value in headers:
                connection.putheader(name, value)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read(), dict(response.getheaders())
        finally:
            connection.close()

    def threads(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            return int(next(l for l in f if l.startswith("Threads:")).split()[1])

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        """Ends the server; its standard error."""
        self.process.terminate()
        _, err = self.process.communicate(timeout=ANSWER_WITHIN_S)
        return err


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vorlimba-serve-test-")
        top = self.tmp.name
        self.site = os.path.join(top, "site")
        os.makedirs(os.path.join(self.site, "sub"))
        for name, text in [("index.html", "<!doctype html>page"), ("vorlimba.wasm", "\0asm"),
                           ("vorlimba.js", "js"), ("sub/index.html", "inner"),
                           ("../secret.txt", "secret"), ("../site-other/index.html", "other")]:
            path = os.path.join(self.site, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        os.makedirs(os.path.join(top, "outside"))
        with open(os.path.join(top, "outside", "index.html"), "w") as f:
            f.write("outside")
        # Links that stay inside the folder are served; links that lead out of it are not.
        os.symlink("vorlimba.js", os.path.join(self.site, "alias.js"))
        os.symlink(os.path.join(top, "secret.txt"), os.path.join(self.site, "secret.txt"))
        os.symlink("../outside", os.path.join(self.site, "outside"))
        os.symlink("../site-other", os.path.join(self.site, "other"))
        os.symlink("/etc", os.path.join(self.site, "etc"))

    def tearDown(self):
        self.tmp.cleanup()

    def test_serves_the_site_and_nothing_outside_it(self):
        server = Server(self.site)
        try:
            cases = [
                # path, status, body (None: not checked)
                ("/", 200, b"<!doctype html>page"),
                ("/index.html", 200, b"<!doctype html>page"),
                ("/sub/", 200, b"inner"),
                ("/alias.js", 200, b"js"),
                ("/vorlimba.wasm", 200, b"\0asm"),
                ("/secret.txt", 404, None),
                ("/outside/", 404, None),
                ("/outside/index.html", 404, None),
                ("/other/", 404, None),  # a sibling whose name starts like the site's
                ("/etc/passwd", 404, None),
                ("/etc/", 404, None),
                ("/../secret.txt", 404, None),
                ("/%2e%2e/secret.txt", 404, None),
                ("/sub", 301, None),  # a folder without its slash is sent to it
                ("/missing", 404, None),
                ("/%00", 400, None),
                ("/index.html%00.js", 400, None),
                ("/%0a", 400, None),
                ("/%ff%fe", 404, None),
                ("/%ed%b2%80", 404, None),
                ("/%ed%a0%80", 400, None),  # a lone surrogate names no file anywhere
                ("/%ed%a0%80/x%00", 400, None),
            ]
            for path, status, body in cases:
                with self.subTest(path=path):
                    got_status, got_body, headers = server.request(path)
                    self.assertEqual(got_status, status)
                    if body is not None:
                        self.assertEqual(got_body, body)
                    if status == 200:
                        self.assertEqual(headers.get("Cache-Control"), "no-cache")
            # The game's files go out with the types a browser insists on.
            self.assertEqual(server.request("/vorlimba.wasm")[2]["Content-type"],
                             "application/wasm")
            self.assertEqual(server.request("/", "HEAD")[0], 200)
        finally:
            err = server.stop()
        self.assertNotIn("Traceback", err)
        self.assertEqual(err, "")

    def test_idle_connections_are_closed_and_never_starve_the_server(self):
        # Far more idle connections than the process may hold descriptors: the server must go
        # on answering real requests once the idle ones have timed out, and must not spin.
        limit = 64
        server = Server(self.site, idle_timeout=1, file_limit=limit)
        idle = []
        try:
            for _ in range(limit + 100):
                s = socket.socket()
                s.setblocking(False)  # connected as soon as the server has room for it
                s.connect_ex(("127.0.0.1", server.port))
                idle.append(s)
            cpu_before, wall_before = server.cpu_seconds(), time.monotonic()
            # A request waits behind the idle connections, and is answered.
            status, body, _ = server.request("/")
            self.assertEqual((status, body), (200, b"<!doctype html>page"))
            # The first idle connections, accepted before the request, have been closed by the
            # server: a read ends at once.
            closed = 0
            deadline = time.monotonic() + ANSWER_WITHIN_S
            for s in idle[:8]:
                s.settimeout(max(0.01, deadline - time.monotonic()))
                try:
                    if s.recv(1) == b"":
                        closed += 1
                except TimeoutError:
                    pass  # still open
                except ConnectionError:
                    closed += 1
            self.assertEqual(closed, 8)
            # A spinning accept loop takes a whole core for as long as descriptors run short.
            cpu, wall = server.cpu_seconds() - cpu_before, time.monotonic() - wall_before
            self.assertLess(cpu, 0.5 * wall + 0.5,
                            "the server used %.2f s of processor time in %.2f s" % (cpu, wall))
        finally:
            for s in idle:
                s.close()
            err = server.stop()
        self.assertNotIn("Traceback", err)

    def test_a_browsers_copy_is_confirmed_only_when_its_bytes_are_the_files(self):
        # A rebuild in the same second, or a site put back with older file dates (cp -p, a
        # rollback), is still a new file to the browser.
        server = Server(self.site)
        try:
            path = os.path.join(self.site, "vorlimba.js")
            status, body, headers = server.request("/vorlimba.js")
            tag = headers.get("ETag")
            self.assertEqual((status, body), (200, b"js"))
            self.assertRegex(tag or "", r'^"[0-9a-f]+"$')
            dated = headers.get("Last-Modified") or "Thu, 01 Jan 2099 00:00:00 GMT"
            asked = [("If-None-Match", tag), ("If-Modified-Since", dated)]
            self.assertEqual(server.request("/vorlimba.js", headers=asked)[0], 304)
            self.assertEqual(server.request("/vorlimba.js", headers=[
                ("If-None-Match", '"other", %s' % tag)])[0], 304)
            then = os.stat(path).st_mtime - 3600
            with open(path, "w") as f:
                f.write("rebuilt")
            os.utime(path, (then, then))
            status, body, headers = server.request("/vorlimba.js", headers=asked)
            self.assertEqual((status, body), (200, b"rebuilt"))
            self.assertNotEqual(headers.get("ETag"), tag)
            # A folder's address is its index file's, with that file's tag.
            self.assertEqual(server.request("/sub/")[2].get("ETag"),
                             server.request("/sub/index.html")[2].get("ETag"))
        finally:
            err = server.stop()
        self.assertEqual(err, "")

    def test_requests_that_trickle_in_are_cut_off_and_connections_are_bounded(self):
        # Each slow client sends a byte of its request well within the idle timeout, for ever;
        # more of them than the process may hold descriptors.
        limit = 64
        server = Server(self.site, idle_timeout=2, header_timeout=2, file_limit=limit,
                        max_connections=16)
        slow = []
        stop = threading.Event()

        def trickle():
            while not stop.wait(0.3):
                for s in slow:
                    try:
                        s.send(b"G")
                    except OSError:
                        pass

        trickler = threading.Thread(target=trickle)
        try:
            for _ in range(limit + 40):
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex(("127.0.0.1", server.port))
                slow.append(s)
            trickler.start()
            # A real request waits behind them and is answered.
            status, body, _ = server.request("/")
            self.assertEqual((status, body), (200, b"<!doctype html>page"))
            # The first slow clients were cut off by the server.
            closed = 0
            deadline = time.monotonic() + ANSWER_WITHIN_S
            for s in slow[:8]:
                while time.monotonic() < deadline:
                    s.settimeout(max(0.01, deadline - time.monotonic()))
                    try:
                        if s.recv(4096) == b"":
                            closed += 1
                            break
                    except TimeoutError:
                        break  # still open
                    except ConnectionError:
                        closed += 1
                        break
            self.assertEqual(closed, 8)
            # No more connections served than allowed: a thread for each, and one for its
            # request's deadline.
            self.assertLessEqual(server.threads(), 2 * 16 + 4)
        finally:
            stop.set()
            if trickler.is_alive():
                trickler.join()
            for s in slow:
                s.close()
            err = server.stop()
        self.assertNotIn("Traceback", err)

    def test_the_command_line(self):
        # The one line scripts/web prints, and a missing site or a taken port as one line each.
        process = subprocess.Popen([sys.executable, SERVE, self.site, "--port", "0"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = process.stdout.readline()
            self.assertRegex(line, r"^Vorlimba is served at http://127\.0\.0\.1:\d+/ "
                                   r"\(Ctrl\+C stops it\)\n$")
            port = int(line.split(":")[2].split("/")[0])
            taken = subprocess.run([sys.executable, SERVE, self.site, "--port", str(port)],
                                   capture_output=True, text=True, timeout=ANSWER_WITHIN_S)
            self.assertEqual(taken.returncode, 1)
            self.assertRegex(taken.stderr, r"^web: cannot listen on 127\.0\.0\.1:\d+: .+\n$")
        finally:
            process.terminate()
            process.communicate(timeout=ANSWER_WITHIN_S)
        missing = subprocess.run([sys.executable, SERVE, os.path.join(self.tmp.name, "nothing")],
                                 capture_output=True, text=True, timeout=ANSWER_WITHIN_S)
        self.assertEqual(missing.returncode, 1)
        self.assertRegex(missing.stderr, r"^web: no page in '.*nothing' \(scripts/web "
                                         r"--build-only builds it\)\n$")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Pacing, cost and load time of the browser page, in the same headless Chromium the tests use.

    page_bench.py [--site build-web/site] [--seconds 30] [--loads 5] [--json FILE]

A benchmark, not a test: it measures and reports against targets, it does not pass or fail
(exit status 1 only when it could not measure). The page is served on a free port of
127.0.0.1 and opened in an 800 x 600 tab, the playfield shown three times enlarged.

- load time: from the start of the navigation to the title picture on the canvas (the first
  frame the page puts there, by performance.now()), the median of --loads fresh tabs;
- processor time of the whole browser (every one of its processes, from /proc/PID/stat utime
  + stime), per second of wall time, over --seconds each: an empty page; an empty page that
  only listens for gamepads (what the browser's own gamepad polling costs, which the game's
  page pays too); a bare page that puts a 180 x 180 picture on a canvas like the game's 20
  times a second (the browser's own cost of showing play's frames); the game's title;
  stage-1 play. The game's tab has no watcher installed;
- frame pacing: the times the page puts frames on its canvas, from performance.now(), over
  --seconds of stage-1 play; the intervals between the frames of consecutive iterations give
  the median, 99th percentile and extremes (an iteration whose picture did not change puts
  nothing on the canvas and is left out).

Return is held to start a game; the cannon stands still and does not fire, and a game with
no keys lasts about 110 s, so play goes on for every measurement.
"""
import argparse
import json
import os
import platform
import statistics
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
sys.path.insert(0, os.path.join(SOURCE, "web"))
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import cdp  # noqa: E402
from report import table  # noqa: E402
import serve  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
TARGETS = {
    "pacing_median_ms": "50 +- 0.5",
    "pacing_p99_ms": "50 +- 3",
    "title_cpu_percent": "< 2",
    "play_cpu_percent": "< 5",
}
EMPTY_WITH_GAMEPADS = ("<!doctype html><title>gamepads</title>"
                       "<script>addEventListener('gamepadconnected', function() {});</script>")
# The browser's own floor for play: a bare page that puts a changing 180 x 180 picture on a
# canvas like the game's (three times enlarged, drawn out of step with the page) 20 times a
# second.
BARE_CANVAS = ("<!doctype html><title>canvas</title><body style='margin:0;background:#000'>"
               "<canvas id=c width=180 height=180 style='width:540px;height:540px;"
               "image-rendering:pixelated'></canvas><script>"
               "const g = c.getContext('2d', {alpha: false, desynchronized: true});"
               "const p = g.createImageData(180, 180); let n = 0;"
               "(function frame() { n++; for (let i = 0; i < p.data.length; i += 4) {"
               " p.data[i] = (i + n) & 255; p.data[i + 3] = 255; }"
               " g.putImageData(p, 0, 0); setTimeout(frame, 50); })();</script>")
PRESENTS = ("window.vorlimbaTest = {presents: [],"
            " presented(t, i) { this.presents.push([t, i]); }};")


class Failed(Exception):
    pass


def browser_cpu_seconds(session):
    """User and system time of every live process of the browser's session."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[3]) != session:
            continue
        total += int(fields[11]) + int(fields[12])
    return total / CLOCK_TICKS


def cpu_percent(browser, seconds):
    session = browser.process.pid  # the browser leads a session of its own
    before, start = browser_cpu_seconds(session), time.monotonic()
    time.sleep(seconds)
    after, end = browser_cpu_seconds(session), time.monotonic()
    return 100 * (after - before) / (end - start)


def data_url(html):
    return "data:text/html;charset=utf-8," + urllib.parse.quote(html)


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]


def wait(what, seconds, test):
    deadline = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed("%s: not within %s s" % (what, seconds))
        time.sleep(0.02)


def start_game(page):
    """Holds Return until the card shows, then waits for play (the energy gauge)."""
    title = page.canvas_pixels()
    page.key("Enter", True)
    wait("the stage card", 5, lambda: page.canvas_pixels() != title)
    time.sleep(0.2)
    page.key("Enter", False)
    dot = (12 * 180 + 8) * 3  # a pixel of the gauge's dark-red dot
    wait("play", 5, lambda: page.canvas_pixels()[dot:dot + 3] == bytes((192, 0, 0)))


def close(browser, page):
    browser.send("Target.closeTarget", {"targetId": page.target})
    wait("the tab to close", 5, lambda: not any(
        t["targetId"] == page.target for t in browser.send("Target.getTargets")["targetInfos"]))


def load_time(browser, url):
    page = browser.new_page(init_script=PRESENTS)
    page.navigate(url)
    first = wait("the title", 10, lambda: page.evaluate("vorlimbaTest.presents[0]"))
    close(browser, page)
    return first[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", default=os.path.join(SOURCE, "build-web", "site"))
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--json")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("page_bench: no page in %s (scripts/web --build-only builds it)" % args.site,
              file=sys.stderr)
        return 1

    server = serve.make_server(args.site, 0)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    results = {"load_average_before": os.getloadavg()[0], "cpus": os.cpu_count(),
               "machine": platform.processor() or platform.machine()}
    try:
        with cdp.Browser() as browser:
            results["browser"] = browser.send("Browser.getVersion")["product"]
            loads = [load_time(browser, url) for _ in range(args.loads)]
            results["load_to_title_ms"] = statistics.median(loads)

            page = browser.new_page()
            page.navigate("about:blank")
            time.sleep(2)
            results["empty_page_cpu_percent"] = cpu_percent(browser, args.seconds)
            page.send("Page.navigate", {"url": data_url(EMPTY_WITH_GAMEPADS)})
            time.sleep(2)
            results["gamepad_listener_cpu_percent"] = cpu_percent(browser, args.seconds)
            page.send("Page.navigate", {"url": data_url(BARE_CANVAS)})
            time.sleep(2)
            results["bare_canvas_cpu_percent"] = cpu_percent(browser, args.seconds)

            page.navigate(url)
            time.sleep(3)
            results["title_cpu_percent"] = cpu_percent(browser, args.seconds)
            start_game(page)
            time.sleep(1)
            results["play_cpu_percent"] = cpu_percent(browser, args.seconds)
            close(browser, page)

            page = browser.new_page(init_script=PRESENTS)
            page.navigate(url)
            start_game(page)
            time.sleep(1)
            page.evaluate("vorlimbaTest.presents = []")
            time.sleep(args.seconds)
            presents = page.evaluate("vorlimbaTest.presents")
            intervals = [b[0] - a[0] for a, b in zip(presents, presents[1:]) if b[1] == a[1] + 1]
            if len(intervals) < 10:
                raise Failed("only %d frames of play were put on the canvas" % len(intervals))
            results.update(pacing_frames=len(intervals),
                           pacing_median_ms=statistics.median(intervals),
                           pacing_p99_ms=percentile(intervals, 0.99),
                           pacing_p1_ms=percentile(intervals, 0.01),
                           pacing_max_ms=max(intervals), pacing_min_ms=min(intervals))
    except (Failed, cdp.CdpError) as error:
        print("page_bench: %s" % error, file=sys.stderr)
        return 1
    finally:
        server.shutdown()
        server.server_close()
    results["load_average_after"] = os.getloadavg()[0]

    rows = [
        ("load to the title (median of %d)" % args.loads, "%.0f ms" % results["load_to_title_ms"],
         ""),
        ("processor time, empty page", "%.1f %%" % results["empty_page_cpu_percent"], ""),
        ("processor time, empty page listening for gamepads",
         "%.1f %%" % results["gamepad_listener_cpu_percent"], ""),
        ("processor time, a bare canvas, 20 frames a second",
         "%.1f %%" % results["bare_canvas_cpu_percent"], ""),
        ("processor time, title", "%.1f %%" % results["title_cpu_percent"],
         TARGETS["title_cpu_percent"] + " %"),
        ("processor time, stage-1 play", "%.1f %%" % results["play_cpu_percent"],
         TARGETS["play_cpu_percent"] + " %"),
        ("frame interval, median (%d frames)" % results["pacing_frames"],
         "%.2f ms" % results["pacing_median_ms"], TARGETS["pacing_median_ms"] + " ms"),
        ("frame interval, 1st / 99th percentile",
         "%.2f / %.2f ms" % (results["pacing_p1_ms"], results["pacing_p99_ms"]),
         TARGETS["pacing_p99_ms"] + " ms"),
        ("frame interval, minimum / maximum",
         "%.2f / %.2f ms" % (results["pacing_min_ms"], results["pacing_max_ms"]), ""),
    ]
    print("%s, %d processors, load average %.2f before and %.2f after"
          % (results["browser"], results["cpus"], results["load_average_before"],
             results["load_average_after"]))
    print("processor time is of one core, summed over all the browser's processes")
    print(table([("measure", "value", "target")] + rows, indent="  "))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())

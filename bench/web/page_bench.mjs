// Pacing, cost and load time of the browser page, in the headless Chromium and Firefox and the
// WebKit the tests use (their drivers from tests/web/node_modules).
//
//     node bench/web/page_bench.mjs [--site build-web/site] [--seconds 30] [--loads 5]
//                                   [--warmup 40] [--rounds 2]
//                                   [--engines chromium,firefox,webkit] [--json FILE]
//
// A benchmark, not a test: it measures and reports against targets, it does not pass or fail
// (exit status 1 only when it could not measure). The page is served by web/serve.py on a free
// port of 127.0.0.1 and opened in an 800 x 600 tab, the playfield three times enlarged. For
// each engine:
//
// - load time: from the start of the navigation to the title picture on the canvas (the first
//   frame the page puts there, by performance.now()), the median of --loads fresh tabs;
// - processor time of the whole browser (every thread of every process of its session, by
//   the scheduler's count in nanoseconds), per second of wall time, over --seconds each, side by side with the floor
//   under it: two sessions of the same browser run at the same time, one showing the game's
//   page, the other the least a page with the same features costs, and both are measured over
//   the same seconds, so the machine weighs on both alike. A browser spends more in its first
//   half-minute or so after its start, and the session started last settles last: each round
//   starts two fresh sessions, waits --warmup seconds after both loads before it measures, and
//   the rounds take turns at which session starts and loads first (the floor's in the first).
//   The figures are the sums over --rounds rounds. The title's floor is an empty page that
//   listens for gamepads (any page that does makes the browser poll them, and no page can see
//   a pad's first press without it);
//   play's floor is a bare page that puts a changing 180 x 180 picture on a canvas like the
//   game's 20 times a second, listens for gamepads and keeps an audio context running. The
//   game's tab has no watcher;
// - frame pacing: the times the page puts frames on its canvas, over --seconds of stage-1
//   play; the intervals between the frames of consecutive iterations give the median, 99th
//   percentile and extremes (an iteration whose picture did not change puts nothing on the
//   canvas and is left out).
//
// Targets: the title at most 1.2 times its floor, play at most 1.3 times its floor. WebKit's
// driver runs no script before the page's own, so WebKit gives no load time and no pacing.
// Return is held to start a game; the cannon stands still and does not fire, and a game with
// no keys lasts about 110 s, so play goes on for every measurement.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath} from 'node:url';

import {engine as makeEngine} from '../../tests/web/engines.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = path.resolve(HERE, '..', '..');
const CLOCK_TICKS = 100;  // USER_HZ, the unit of /proc/PID/stat's times on Linux
const GAMEPAD_LISTENER = '<script>addEventListener("gamepadconnected", function() {});</script>';
// The title's floor: an empty page that listens for gamepads.
const TITLE_FLOOR = '<!doctype html><title>title floor</title>' + GAMEPAD_LISTENER;
// Play's floor: a bare page that puts a changing 180 x 180 picture on a canvas like the game's
// (three times enlarged, drawn out of step with the page) 20 times a second, listens for
// gamepads and keeps an audio context running (started by the first key, as the game's is).
const PLAY_FLOOR = '<!doctype html><title>play floor</title><body style="margin:0;background:#000">' +
    '<canvas id=c width=180 height=180 style="width:540px;height:540px;' +
    'image-rendering:pixelated"></canvas>' + GAMEPAD_LISTENER + '<script>' +
    'const g = c.getContext("2d", {alpha: false, desynchronized: true});' +
    'const p = g.createImageData(180, 180); let n = 0;' +
    'const audio = new AudioContext();' +
    'addEventListener("keydown", function() { audio.resume(); });' +
    '(function frame() { n++; for (let i = 0; i < p.data.length; i += 4) {' +
    ' p.data[i] = (i + n) & 255; p.data[i + 3] = 255; }' +
    ' g.putImageData(p, 0, 0); setTimeout(frame, 50); })();</script>';
const PRESENTS =
    'window.vorlimbaTest = {presents: [], presented(t, i) { this.presents.push([t, i]); }};';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, ms, probe) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${ms / 1000} s`);
    await sleep(20);
  }
}

// The processor time each thread of the browser's session has had, in nanoseconds, by its
// id, from the scheduler's own count (/proc/PID/task/TID/schedstat). The processes' times in
// /proc/PID/stat come in whole hundredths of a second, as coarse as all an idle page spends
// in half a minute; where the scheduler keeps no count, they stand in.
function sessionThreadTimes(session) {
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat, tasks;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[3]) !== session) continue;
      tasks = fs.readdirSync(`/proc/${entry}/task`);
      if (!fs.existsSync(`/proc/${entry}/task/${tasks[0]}/schedstat`)) {
        times.set(`process ${entry}`, (Number(fields[11]) + Number(fields[12])) * 1e9 / CLOCK_TICKS);
        continue;
      }
    } catch {
      continue;  // the process has ended
    }
    for (const task of tasks) {
      try {
        const ran = fs.readFileSync(`/proc/${entry}/task/${task}/schedstat`, 'utf8').split(' ')[0];
        times.set(task, Number(ran));
      } catch {
        // the thread has ended
      }
    }
  }
  return times;
}

// The processor time of each session over the same seconds, in per cent of one core. Threads
// come and go meanwhile (the browsers start helpers for a moment): each is looked at four
// times a second, and what it had run when last seen counts, less what it had at the start.
async function cpuPercentTogether(sessions, seconds) {
  const first = sessions.map(sessionThreadTimes), start = performance.now();
  const last = first.map((times) => new Map(times));
  const look = () => sessions.forEach((session, i) => {
    for (const [thread, ns] of sessionThreadTimes(session)) last[i].set(thread, ns);
  });
  while (performance.now() - start < seconds * 1000) {
    await sleep(Math.min(250, seconds * 1000 - (performance.now() - start)));
    look();
  }
  const end = performance.now();
  return last.map((times, i) => {
    let ns = 0;
    for (const [thread, ran] of times) ns += ran - (first[i].get(thread) ?? 0);
    return 100 * (ns / 1e9) / ((end - start) / 1000);
  });
}

// The session the browser's processes share: Chromium and Firefox lead one of their own;
// WebKit's browser runs in the session of its WebDriver, the last process its engine started.
function sessionOf(engine) {
  if (engine.browser) return engine.browser.process().pid;
  return engine.children[engine.children.length - 1].pid;
}

const dataUrl = (html) => 'data:text/html;charset=utf-8,' + encodeURIComponent(html);

function percentile(values, q) {
  const ordered = [...values].sort((a, b) => a - b);
  return ordered[Math.min(ordered.length - 1, Math.round(q * (ordered.length - 1)))];
}

const median = (values) => percentile(values, 0.5);

function canvasPixel(tab, x, y) {
  return tab.evaluate((px, py) => {
    const d = document.getElementById('game').getContext('2d').getImageData(px, py, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, x, y);
}

function canvasHash(tab) {
  return tab.evaluate(() => {
    const d = document.getElementById('game').getContext('2d').getImageData(0, 0, 180, 180).data;
    let h = 0;
    for (let i = 0; i < d.length; ++i)
      h = (h * 31 + d[i]) | 0;
    return h;
  });
}

// Once the title is on the canvas, holds Return until the card shows, then waits for play
// (the gauge's dark-red dot).
async function startGame(tab) {
  await waitFor('the title', 10000, () => tab.evaluate(() => {
    const d = document.getElementById('game').getContext('2d').getImageData(0, 0, 180, 180).data;
    return d.some((v, i) => i % 4 !== 3 && v !== 0);
  }));
  await sleep(500);
  const title = await canvasHash(tab);
  await tab.key('Enter', true);
  await waitFor('the stage card', 5000, async () => (await canvasHash(tab)) !== title);
  await sleep(200);
  await tab.key('Enter', false);
  await waitFor('play', 8000, async () => (await canvasPixel(tab, 8, 12)).join() === '192,0,0');
}

async function serve(site) {
  const server = spawn(
      'python3', [path.join(SOURCE, 'web', 'serve.py'), site, '--port', '0'],
      {stdio: ['ignore', 'pipe', 'inherit']});
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({input: server.stdout}).once('line', resolve);
    server.on('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
  });
  const match = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(line);
  if (!match) throw new Error(`serve.py printed ${JSON.stringify(line)}`);
  return {server, url: match[1]};
}

// One round of the game's title and play, each side by side with its floor in a second
// session of the same browser. `gameFirst` says which session is started and loaded first; both
// then run --warmup seconds before anything is measured, so that neither is read while the
// browser settles after its start.
async function sideBySide(name, url, args, gameFirst) {
  const floor = makeEngine(name), game = makeEngine(name);
  const results = {game_first: gameFirst};
  try {
    const order = gameFirst ? [game, floor] : [floor, game];
    for (const engine of order)
      await engine.start();
    results.browser = game.version;
    const sessions = [sessionOf(floor), sessionOf(game)];
    const tabs = new Map();
    for (const engine of order)
      tabs.set(engine, await engine.newTab());
    const floorTab = tabs.get(floor), gameTab = tabs.get(game);
    for (const engine of order)
      await tabs.get(engine).goto(engine === floor ? dataUrl(TITLE_FLOOR) : url);
    await sleep(args.warmup * 1000);
    [results.title_floor_cpu_percent, results.title_cpu_percent] =
        await cpuPercentTogether(sessions, args.seconds);

    await floorTab.goto(dataUrl(PLAY_FLOOR));
    await floorTab.key('Space', true);
    await floorTab.key('Space', false);
    await startGame(gameTab);
    results.play_floor_audio =
        await waitFor('the floor\'s audio', 5000, () => floorTab.evaluate(() => audio.state));
    await sleep(1000);
    [results.play_floor_cpu_percent, results.play_cpu_percent] =
        await cpuPercentTogether(sessions, args.seconds);
  } finally {
    await Promise.all([floor.stop(), game.stop()]);
  }
  return results;
}

// --rounds rounds of sideBySide, which session starts first taking turns (the floor's first in
// the first round): the figures are the sums over the rounds, and each round's ratios are kept.
async function roundsSideBySide(name, url, args, results) {
  const sums = {title: 0, title_floor: 0, play: 0, play_floor: 0};
  results.rounds = [];
  for (let round = 0; round < args.rounds; ++round) {
    const r = await sideBySide(name, url, args, round % 2 === 1);
    results.browser = r.browser;
    results.play_floor_audio = r.play_floor_audio;
    for (const key of Object.keys(sums))
      sums[key] += r[`${key}_cpu_percent`];
    results.rounds.push({
      game_first: r.game_first,
      title_cpu_percent: r.title_cpu_percent,
      title_floor_cpu_percent: r.title_floor_cpu_percent,
      title_to_floor: r.title_cpu_percent / r.title_floor_cpu_percent,
      play_to_floor: r.play_cpu_percent / r.play_floor_cpu_percent,
    });
  }
  for (const key of Object.keys(sums))
    results[`${key}_cpu_percent`] = sums[key] / args.rounds;
  results.title_to_floor = sums.title / sums.title_floor;
  results.play_to_floor = sums.play / sums.play_floor;
}

async function measure(name, url, args) {
  const results = {};
  await roundsSideBySide(name, url, args, results);
  if (name === 'webkit') return results;
  const engine = makeEngine(name);
  await engine.start();

  try {
    const loads = [];
    for (let i = 0; i < args.loads; ++i) {
      const tab = await engine.newTab();
      await tab.beforeScripts(PRESENTS);
      await tab.goto(url);
      const first =
          await waitFor('the title', 10000, () => tab.evaluate(() => vorlimbaTest.presents[0]));
      loads.push(first[0]);
      await tab.close();
    }
    results.load_to_title_ms = median(loads);

    const paced = await engine.newTab();
    await paced.beforeScripts(PRESENTS);
    await paced.goto(url);
    await startGame(paced);
    await sleep(1000);
    await paced.evaluate(() => {
      vorlimbaTest.presents = [];
    });
    await sleep(args.seconds * 1000);
    const presents = await paced.evaluate(() => vorlimbaTest.presents);
    const intervals = [];
    for (let i = 1; i < presents.length; ++i) {
      if (presents[i][1] === presents[i - 1][1] + 1) {
        intervals.push(presents[i][0] - presents[i - 1][0]);
      }
    }
    if (intervals.length < 10) {
      throw new Error(`only ${intervals.length} frames of play were put on the canvas`);
    }
    Object.assign(results, {
      pacing_frames: intervals.length,
      pacing_median_ms: median(intervals),
      pacing_p1_ms: percentile(intervals, 0.01),
      pacing_p99_ms: percentile(intervals, 0.99),
      pacing_min_ms: Math.min(...intervals),
      pacing_max_ms: Math.max(...intervals),
    });
  } finally {
    await engine.stop();
  }
  return results;
}

function report(name, r, loads) {
  const rows = [
    [
      'processor time, title', `${r.title_cpu_percent.toFixed(2)} %`, ''
    ],
    [
      '... its floor alongside: empty page, gamepad listener',
      `${r.title_floor_cpu_percent.toFixed(2)} % (title ${r.title_to_floor.toFixed(2)} x)`,
      'title at most 1.2 x'
    ],
    ['processor time, stage-1 play', `${r.play_cpu_percent.toFixed(2)} %`, ''],
    [
      '... its floor alongside: 20 fps canvas, pads, audio',
      `${r.play_floor_cpu_percent.toFixed(2)} % (play ${r.play_to_floor.toFixed(2)} x)`,
      'play at most 1.3 x'
    ],
    ['the floor\'s audio context', r.play_floor_audio, ''],
    [
      'title / play against floor, each round (who started)',
      r.rounds
          .map((x) => `${x.title_to_floor.toFixed(2)}/${x.play_to_floor.toFixed(2)} ` +
                   `(${x.game_first ? 'game' : 'floor'})`)
          .join(', '),
      ''
    ],
  ];
  if (r.pacing_frames !== undefined) {
    rows.unshift([`load to the title (median of ${loads})`, `${r.load_to_title_ms.toFixed(0)} ms`, '']);
    rows.push(
        [
          `frame interval, median (${r.pacing_frames} frames)`,
          `${r.pacing_median_ms.toFixed(2)} ms`, '50 +- 0.5 ms'
        ],
        [
          'frame interval, 1st / 99th percentile',
          `${r.pacing_p1_ms.toFixed(2)} / ${r.pacing_p99_ms.toFixed(2)} ms`, '50 +- 3 ms'
        ],
        [
          'frame interval, minimum / maximum',
          `${r.pacing_min_ms.toFixed(2)} / ${r.pacing_max_ms.toFixed(2)} ms`, ''
        ]);
  }
  console.log(`${name}: ${r.browser || ''}`);
  for (const [what, value, target] of rows) {
    console.log(`  ${what.padEnd(54)} ${value.padEnd(26)} ${target ? 'target ' + target : ''}`);
  }
}

async function main() {
  const args = {
    site: path.join(SOURCE, 'build-web', 'site'),
    seconds: 30,
    loads: 5,
    warmup: 40,
    rounds: 2,
    engines: 'chromium,firefox,webkit',
    json: null
  };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in args) || argv[i + 1] === undefined) {
      console.error(`page_bench: unknown option ${argv[i]} (see the top of this file)`);
      return 2;
    }
    const numeric = ['seconds', 'loads', 'warmup', 'rounds'].includes(key);
    args[key] = numeric ? Number(argv[i + 1]) : argv[i + 1];
  }
  if (!fs.existsSync(path.join(args.site, 'index.html'))) {
    console.error(`page_bench: no page in ${args.site} (scripts/web --build-only builds it)`);
    return 1;
  }
  const {server, url} = await serve(args.site);
  const all = {
    load_average_before: os.loadavg()[0],
    cpus: os.cpus().length,
    machine: os.cpus()[0].model,
    engines: {}
  };
  try {
    for (const name of args.engines.split(',')) {
      all.engines[name] = await measure(name, url, args);
    }
  } catch (error) {
    console.error(`page_bench: ${error.message}`);
    return 1;
  } finally {
    server.kill();
  }
  all.load_average_after = os.loadavg()[0];
  console.log(
      `${all.machine}, ${all.cpus} processors, load average ` +
      `${all.load_average_before.toFixed(2)} before and ` +
      `${all.load_average_after.toFixed(2)} after`);
  console.log('processor time is of one core, summed over all the browser\'s processes');
  console.log(
      `each figure: ${args.rounds} rounds of two fresh sessions side by side, measured ` +
      `${args.seconds} s from ${args.warmup} s after the loads; the floor's session starts ` +
      'first in odd rounds, the game\'s in even ones');
  for (const [name, results] of Object.entries(all.engines))
    report(name, results, args.loads);
  if (args.json) fs.writeFileSync(args.json, JSON.stringify(all, null, 2));
  return 0;
}

process.exitCode = await main();

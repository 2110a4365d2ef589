// The browser page, played in a real browser as a player would: real key, touch and mouse
// events from the engine's driver, the page's canvas read back, and every frame compared with
// what the simulator draws for the same keys and timer ticks.
//
//     node page_test.mjs ENGINE SITE_DIR VORLIMBA_SIM
//
// ENGINE is chromium, firefox or webkit. One browser runs every check in turn, each in a tab
// of its own; a check the engine cannot do is reported as skipped, with the reason, and only
// that check. The site is served by web/serve.py from a copy whose index.html first loads a
// watcher: the game then tells it what every pump delivered, as a recording's lines, and
// which iteration's frame each pump showed (a player's page has no watcher). Every wait is
// bounded; frames that differ are left as PNG files in the working directory.
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import {fileURLToPath} from 'node:url';

import {engine as makeEngine, ENGINES, Unsupported} from './engines.mjs';
import {decodePng, encodePng} from './png.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = path.resolve(HERE, '..', '..');
const SIZE = 180;
const CANNON_GREEN = [0, 255, 0];
const CANNON_ROWS = [170, 176];  // PlayerY is 170 and the cannon's sprite 6 rows high
const SHOT_WHITE = [255, 251, 240];
const GAUGE_DOT = {
  x: 8,
  y: 12,
  rgb: [192, 0, 0]
};  // a pixel of the dark-red dot
// Bounds that tell a hang from a slow machine, not speed targets.
const LOAD_WITHIN_MS = 30000;
const CARD_WITHIN_MS = 5000;
const KEY_ANSWERED_WITHIN_MS = 500;  // a key reaches the next frame; the idle title sleeps on
const PLAY_WITHIN_MS = 8000;         // the card stands one to two seconds by the timer
const FRAMES_WITHIN_MS = 8000;

class Failure extends Error {}

function check(ok, what) {
  if (!ok) throw new Failure(what);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, ms, probe, interval = 20) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Failure(`${what}: not within ${ms / 1000} s`);
    await sleep(interval);
  }
}

// --- Pictures ------------------------------------------------------------------------------

class Picture {
  // 180 x 180 RGB pixels, row by row.
  constructor(rgb, what) {
    check(rgb.length === SIZE * SIZE * 3, `${what}: ${rgb.length} bytes, not 180 x 180 RGB`);
    this.rgb = rgb;
    this.what = what;
  }

  at(x, y) {
    const i = (y * SIZE + x) * 3;
    return [this.rgb[i], this.rgb[i + 1], this.rgb[i + 2]];
  }

  is(x, y, rgb) {
    const i = (y * SIZE + x) * 3;
    return this.rgb[i] === rgb[0] && this.rgb[i + 1] === rgb[1] && this.rgb[i + 2] === rgb[2];
  }

  equals(other) { return this.rgb.equals(other.rgb); }

  // How many pixels differ, and the first of them.
  differences(other) {
    let count = 0, first = null;
    for (let p = 0; p < SIZE * SIZE; ++p) {
      const x = p % SIZE, y = Math.floor(p / SIZE);
      if (!this.is(x, y, other.at(x, y))) {
        ++count;
        if (!first) first = {x, y, ours: this.at(x, y), theirs: other.at(x, y)};
      }
    }
    return {count, first};
  }

  save(file) { fs.writeFileSync(file, encodePng(SIZE, SIZE, this.rgb)); }

  // The columns that hold cannon green in the cannon's rows.
  cannonColumns() {
    const columns = [];
    for (let x = 0; x < SIZE; ++x) {
      for (let y = CANNON_ROWS[0]; y < CANNON_ROWS[1]; ++y) {
        if (this.is(x, y, CANNON_GREEN)) {
          columns.push(x);
          break;
        }
      }
    }
    return columns;
  }

  // The gauge of a running stage: its dark-red dot.
  gaugeShown() { return this.is(GAUGE_DOT.x, GAUGE_DOT.y, GAUGE_DOT.rgb); }

  // The top-left corners of the player's 1 x 4 shots (white columns four rows high).
  shots() {
    const found = [];
    for (let x = 0; x < SIZE; ++x) {
      for (let y = 0; y < CANNON_ROWS[0] - 3; ++y) {
        let column = true;
        for (let k = 0; k < 4 && column; ++k)
          column = this.is(x, y + k, SHOT_WHITE);
        if (column && (y === 0 || !this.is(x, y - 1, SHOT_WHITE))) found.push([x, y]);
      }
    }
    return found;
  }
}

function readPicture(file) {
  const {width, height, rgb} = decodePng(fs.readFileSync(file));
  check(width === SIZE && height === SIZE, `${file}: not a 180 x 180 picture`);
  return new Picture(rgb, file);
}

// The simulator's pictures for `script`, every iteration up to `iterations`, by number.
function simulate(ctx, script, iterations, name) {
  const scriptPath = path.join(ctx.workdir, `${name}.keys`);
  fs.writeFileSync(scriptPath, script);
  const pictures = path.join(ctx.workdir, name);
  const result = spawnSync(
      ctx.sim,
      [
        '--script', scriptPath, '--iterations', String(iterations), '--png', pictures,
        '--png-every', '1'
      ],
      {encoding: 'utf8', timeout: 120000});
  check(result.status === 0, `the simulator failed (exit ${result.status}): ${result.stderr}`);
  return (i) => readPicture(path.join(pictures, `frame-${String(i).padStart(6, '0')}.png`));
}

function samePicture(ctx, name, shown, want) {
  if (shown.equals(want)) return;
  const {count, first} = shown.differences(want);
  const stem = `web-${ctx.engine.name}-${name}`;
  shown.save(`${stem}-page.png`);
  want.save(`${stem}-simulator.png`);
  throw new Failure(
      `${name}: ${count} pixels differ from the simulator's, the first at ` +
      `(${first.x}, ${first.y}): page ${first.ours}, simulator ${first.theirs} ` +
      `(see ${stem}-page.png and ${stem}-simulator.png)`);
}

// What the page's pumps delivered up to its frame of iteration `last`, as a key script for the
// simulator: one line past it keeps the simulator on the recording's ticks up to it (a key let
// go that is not held changes nothing).
async function replayScript(game, last) {
  const lines = (await game.recording())
                    .filter((f) => Number(f[0]) <= last + 1)
                    .map((f) => f.join(' '));
  lines.push(`${last + 2} Left up`);
  return lines.join('\n') + '\n';
}

// Every frame the page has shown so far is the simulator's picture of its iteration, the
// simulator replaying what the page delivered. Returns the frames, by iteration.
async function framesEqualSimulator(ctx, game, name) {
  const shown = await game.frames();
  const last = Math.max(...shown.keys());
  const frame = simulate(ctx, await replayScript(game, last), last + 1, name);
  for (const iteration of [...shown.keys()].sort((a, b) => a - b)) {
    samePicture(ctx, `${name}-${iteration}`, shown.get(iteration), frame(iteration));
  }
  return shown;
}

// --- The page in the browser ---------------------------------------------------------------

// Loaded by the test's copy of index.html before anything else.
const WATCHER = String.raw`
window.vorlimbaTest = {
  recording: ['0 recording'],  // what the pumps delivered, as the lines of a recording
  // How many times faster than play the page's clock runs (the address's ?pace=N), so that
  // a whole game fits in a test.
  pace: Number(new URLSearchParams(location.search).get('pace')) || 1,
  // Whether each pump's picture is kept (the address's ?pictures=none: not, for a check that
  // compares no frame; reading the canvas back at every pump of a fast game is a busy
  // machine's heaviest work).
  keepPictures: new URLSearchParams(location.search).get('pictures') !== 'none',
  frames: [],                  // [iteration, index of its picture]
  pictures: [],                // the canvas at each pump, one entry per run of equal pictures
  errors: [],                  // what the page reported as errors
  sounds: [],                  // [iteration, cue]: the sounds the page started
  // When the test last gave the page an input, and when the page began to sleep until the
  // next one (null once a pass has run since), by performance.now().
  inputAt: -1,
  idleAt: null,
  lines(text) {
    for (const line of text.split('\n')) if (line) this.recording.push(line);
  },
  help(text) {
    this.helpCard = text;  // the help card's lines, "keys: action" each
  },
  asleep() {
    this.idleAt = performance.now();
  },
  frame(iteration) {
    this.idleAt = null;
    if (!this.keepPictures) {
      this.frames.push([iteration, -1]);
      return;
    }
    const data = document.getElementById('game').getContext('2d')
        .getImageData(0, 0, 180, 180).data;
    const last = this.pictures[this.pictures.length - 1];
    let same = last !== undefined;
    // Four bytes at a time: the pixel's.
    const now32 = new Uint32Array(data.buffer), last32 = same && new Uint32Array(last.buffer);
    for (let i = 0; same && i < now32.length; ++i) same = now32[i] === last32[i];
    if (!same && this.pictures.length < 2000) this.pictures.push(data);
    this.frames.push([iteration, this.pictures.length - 1]);
  },
  sound(name) {
    // A sound starts as its pass's frame is first shown, before that pass's pump.
    this.sounds.push([this.iteration() + 1, name]);
  },
  iteration() {
    return this.frames.length ? this.frames[this.frames.length - 1][0] : -1;
  },
  rgb(index) {
    const d = index === undefined ? document.getElementById('game').getContext('2d')
        .getImageData(0, 0, 180, 180).data : this.pictures[index];
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  },
};
(function() {
  const errors = window.vorlimbaTest.errors;
  const error = console.error.bind(console);
  console.error = function(...args) { errors.push('console.error: ' + args.join(' ')); error(...args); };
  addEventListener('error', (e) => errors.push('error: ' + (e.message || e.target && e.target.src)),
                   true);
  addEventListener('unhandledrejection', (e) => errors.push('unhandled rejection: ' + e.reason));
  for (const type of ['keydown', 'keyup', 'pointerdown', 'pointerup', 'touchstart', 'touchend',
                      'gamepadconnected', 'gamepaddisconnected'])
    addEventListener(type, () => { window.vorlimbaTest.inputAt = performance.now(); }, true);
})();
`;

// A copy of the site, served by web/serve.py on a free port of 127.0.0.1 for as long as the
// test runs: at `subPath` of the server (its address ends in a slash), and with the watcher
// loaded first by its index.html unless `watcher` is false.
class Site {
  static async start(siteDir, workdir, {watcher = true, subPath = ''} = {}) {
    check(
        fs.existsSync(path.join(siteDir, 'index.html')),
        `no page in ${siteDir}: build it with scripts/web --build-only`);
    const site = new Site();
    site.root = fs.mkdtempSync(path.join(workdir, 'served-'));
    site.dir = path.join(site.root, subPath);
    fs.cpSync(siteDir, site.dir, {recursive: true});
    if (watcher) {
      const index = path.join(site.dir, 'index.html');
      const html = fs.readFileSync(index, 'utf8');
      check(html.includes('<head>'), 'index.html has no <head>');
      fs.writeFileSync(
          index, html.replace('<head>', '<head>\n<script src="test-watcher.js"></script>'));
      fs.writeFileSync(path.join(site.dir, 'test-watcher.js'), WATCHER);
    }
    await site.serve(0);
    site.url = `http://127.0.0.1:${site.port}/${subPath ? subPath + '/' : ''}`;
    return site;
  }

  async serve(port) {
    this.process = spawn(
        'python3', [path.join(SOURCE, 'web', 'serve.py'), this.root, '--port', String(port)],
        {stdio: ['ignore', 'pipe', 'inherit']});
    const line = await new Promise((resolve, reject) => {
      const timer =
          setTimeout(() => reject(new Failure('serve.py printed no address')), LOAD_WITHIN_MS);
      readline.createInterface({input: this.process.stdout}).once('line', (l) => {
        clearTimeout(timer);
        resolve(l);
      });
      this.process.on('exit', (code) => reject(new Failure(`serve.py ended (${code})`)));
    });
    const match = /^Vorlimba is served at http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
    check(match, `serve.py printed ${JSON.stringify(line)}`);
    this.port = Number(match[1]);
  }

  // The server ends (the site goes offline), or starts again on the same port.
  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const ended = new Promise((r) => this.process.once('exit', r));
    this.process.kill();
    await ended;
  }

  async restart() { await this.serve(this.port); }
}

// The page in a tab.
class Game {
  static async open(ctx, options = {}) {
    const game = new Game();
    game.ctx = ctx;
    game.tab = await ctx.engine.newTab(options);
    ctx.tabs.push(game);
    if (options.beforeScripts) await game.tab.beforeScripts(options.beforeScripts);
    await game.tab.goto(ctx.site.url + (options.address || ''));
    await game.waitIteration(2, LOAD_WITHIN_MS, 'the game\'s first frames');
    return game;
  }

  evaluate(fn, ...args) { return this.tab.evaluate(fn, ...args); }

  iteration() { return this.evaluate(() => vorlimbaTest.iteration()); }

  async waitIteration(n, ms, what) {
    const deadline = Date.now() + ms;
    let at;
    while ((at = await this.iteration()) < n) {
      check(
          Date.now() < deadline,
          `${what}: iteration ${n} not reached within ${ms / 1000} s ` +
              `(at ${at})`);
      await sleep(10);
    }
  }

  async framesLater(count, what) {
    await this.waitIteration((await this.iteration()) + count, FRAMES_WITHIN_MS, what);
  }

  // Waits for `count` more passes, or for the page to sleep on a title that repeats itself
  // with every input the test gave seen: such a title runs no pass until the next input.
  async settle(count, what) {
    const target = (await this.iteration()) + count;
    const deadline = Date.now() + FRAMES_WITHIN_MS;
    for (;;) {
      const [at, idle] = await this.evaluate(() => {
        const w = vorlimbaTest;
        return [w.iteration(), w.idleAt !== null && w.idleAt > w.inputAt];
      });
      if (at >= target || idle) return;
      check(
          Date.now() < deadline,
          `${what}: neither iteration ${target} (at ${at}) nor the idle title within ` +
              `${FRAMES_WITHIN_MS / 1000} s`);
      await sleep(10);
    }
  }

  async canvas() {
    const encoded = await this.evaluate(() => vorlimbaTest.rgb());
    return new Picture(Buffer.from(encoded, 'base64'), 'the page\'s canvas');
  }

  async waitCanvas(ms, what, test) {
    const deadline = Date.now() + ms;
    for (;;) {
      const picture = await this.canvas();
      if (test(picture)) return picture;
      if (Date.now() > deadline) {
        const file = `web-${this.ctx.engine.name}-timeout.png`;
        picture.save(file);
        throw new Failure(`${what}: not seen within ${ms / 1000} s (the canvas is in ${file})`);
      }
      await sleep(20);
    }
  }

  key(code, down) { return this.tab.key(code, down); }

  async holdKey(code, frames = 3) {
    await this.key(code, true);
    await this.framesLater(frames, `holding ${code}`);
    await this.key(code, false);
  }

  // What the page's pumps delivered: the lines of a recording, split into fields.
  async recording() {
    return (await this.evaluate(() => vorlimbaTest.recording)).map((line) => line.split(' '));
  }

  async ticks() {
    return (await this.recording()).filter((f) => f[1] === 'tick').map((f) => Number(f[0]));
  }

  // Every pump's picture, by iteration.
  async frames() {
    const frames = await this.evaluate(() => vorlimbaTest.frames);
    const pictures = new Map();
    const shown = new Map();
    for (const [iteration, index] of frames) {
      if (!pictures.has(index)) {
        const raw = await this.evaluate((i) => vorlimbaTest.rgb(i), index);
        pictures.set(index, new Picture(Buffer.from(raw, 'base64'), `frame ${iteration}`));
      }
      shown.set(iteration, pictures.get(index));
    }
    return shown;
  }

  // Starts a game with `start` and waits for play: the energy gauge and the cannon.
  async startPlaying(start) {
    await start();
    await this.waitCanvas(
        PLAY_WITHIN_MS, 'play: the energy gauge and the cannon',
        (p) => p.gaugeShown() && p.cannonColumns().length > 0);
  }

  async cannonX() {
    const columns = (await this.canvas()).cannonColumns();
    check(columns.length, 'no cannon in the cannon\'s rows');
    return columns[0];
  }

  // Waits until the page has laid itself out for its window: the playfield `factor` device
  // pixels a pixel, at `scale` device pixels a CSS pixel. Returns the playfield's box.
  async laidOut(what, factor, scale = 1) {
    const want = SIZE * factor / scale;
    return waitFor(`${what}: the canvas ${want} CSS pixels wide`, 5000, async () => {
      const b = await this.box('game');
      return Math.abs(b.width - want) < 0.01 && Math.abs(b.height - want) < 0.01 && b;
    });
  }

  async box(id) {
    return this.evaluate((name) => {
      const r = document.getElementById(name).getBoundingClientRect();
      return {
        left: r.left,
        top: r.top,
        width: r.width,
        height: r.height,
        x: r.left + r.width / 2,
        y: r.top + r.height / 2
      };
    }, id);
  }

  // The errors the page reported, gathered before the tab closes.
  async close() {
    try {
      const errors = await this.evaluate(() => vorlimbaTest.errors);
      for (const e of errors)
        this.ctx.errors.push(e);
    } finally {
      this.ctx.tabs.splice(this.ctx.tabs.indexOf(this), 1);
      await this.tab.close();
    }
  }
}

// --- The checks ------------------------------------------------------------------------------

async function checkPage(ctx) {
  const game = await Game.open(ctx);
  check(await game.evaluate(() => document.title) === 'Vorlimba', 'the page\'s title');
  // The favicon is the game's icon, and it loads.
  const icon = await game.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"][sizes="32x32"]');
    if (!link) return null;
    const img = new Image();
    img.src = link.href;
    await img.decode();
    return [new URL(link.href).pathname, img.naturalWidth, img.naturalHeight];
  });
  check(JSON.stringify(icon) === '["/icon-32.png",32,32]', `the 32 x 32 icon: ${icon}`);
  // Everything the page loaded came from its own folder.
  const loaded = await game.evaluate(() => performance.getEntries().map((e) => e.name));
  const origin = ctx.site.url.replace(/\/$/, '');
  const foreign = loaded.filter((n) => n.startsWith('http') && !n.startsWith(origin));
  check(
      !foreign.length && loaded.some((n) => n.endsWith('vorlimba.wasm')),
      `the page loaded ${loaded}`);
  const style = await game.evaluate(
      () =>
          [getComputedStyle(document.getElementById('game')).imageRendering,
           getComputedStyle(document.body).backgroundColor,
           getComputedStyle(document.documentElement).backgroundColor]);
  check(
      style[0] === 'pixelated' || style[0] === 'crisp-edges',
      `the canvas is drawn with image-rendering ${style[0]}`);
  check(style.slice(1).includes('rgb(0, 0, 0)'), `the page's background is ${style.slice(1)}`);
  const hint = await game.evaluate(() => {
    const h = document.getElementById('hint');
    return [
      h.textContent, h.getBoundingClientRect().height,
      getComputedStyle(document.getElementById('pad')).display
    ];
  });
  check(
      hint[0].includes('Return') && hint[0].includes('Space') && hint[1] > 0 && hint[1] <= 24,
      `the hint line: ${hint}`);
  check(hint[2] === 'none', 'touch buttons are shown without a touch screen');

  // The keys go to the game from the load, and again after a click.
  const state = await waitFor('the focus on the canvas after the load', 5000, async () => {
    const s = await game.evaluate(() => [document.hasFocus(), document.activeElement.id]);
    return s[0] && s[1] === 'game' && s;
  });
  check(state, 'the focus after the load');
  await game.evaluate(() => document.activeElement.blur());
  check(
      await game.evaluate(() => document.activeElement.id) !== 'game', 'the canvas kept the focus');
  await game.tab.click(5, 5);
  await waitFor(
      'the focus on the canvas after a click', 5000,
      () => game.evaluate(() => document.activeElement.id === 'game'));
  await game.close();
}

// The sizes the page is tried at: window size, device pixels per CSS pixel, and the factor
// the playfield must get (the largest whole one that fits beside the hint line).
const SIZES = [
  [800, 600, 1, 3], [1920, 1080, 1, 5], [400, 300, 1, 1], [1000, 1000, 1, 5], [180, 180, 1, 1],
  [800, 600, 2, 6], [640, 480, 1.5, 3]
];

// The canvas at the largest whole factor that fits, centred, and sharp on the screen: every
// game pixel is a uniform square of screen pixels of its colour.
async function checkSharp(ctx) {
  const game = await Game.open(ctx);
  await game.settle(3, 'the title');
  const skipped = [];
  for (const [width, height, scale, factor] of SIZES) {
    const at = `${width} x ${height} at ${scale} device pixels a pixel`;
    try {
      await game.tab.setSize(width, height, scale);
    } catch (error) {
      if (!(error instanceof Unsupported)) throw error;
      skipped.push(`${at}: ${error.message}`);
      continue;
    }
    const box = await game.laidOut(at, factor, scale);
    const shownWidth = await game.evaluate(() => document.documentElement.clientWidth);
    if (box.width <= shownWidth) {
      check(Math.abs(box.x - shownWidth / 2) <= 1, `${at}: the canvas is not centred`);
    }
    if (box.width > shownWidth || box.top + box.height > height) continue;  // scrolls
    const picture = await game.canvas();
    const shot = decodePng(await game.tab.screenshot());
    const ratio = shot.width / width;  // the screenshot's pixels per CSS pixel
    check(Math.abs(ratio - scale) < 0.01, `${at}: a screenshot ${shot.width} pixels wide`);
    const left = Math.round(box.left * ratio), top = Math.round(box.top * ratio);
    let worst = null;
    for (let y = 0; y < SIZE && !worst; ++y) {
      for (let x = 0; x < SIZE && !worst; ++x) {
        const want = picture.at(x, y);
        for (let dy = 0; dy < factor && !worst; ++dy) {
          for (let dx = 0; dx < factor && !worst; ++dx) {
            const i = ((top + y * factor + dy) * shot.width + left + x * factor + dx) * 3;
            const got = [shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]];
            if (got.some((v, k) => Math.abs(v - want[k]) > 2)) worst = {x, y, dx, dy, got, want};
          }
        }
      }
    }
    if (worst) {
      fs.writeFileSync(
          `web-${ctx.engine.name}-sharp.png`, encodePng(shot.width, shot.height, shot.rgb));
      throw new Failure(
          `${at}: game pixel (${worst.x}, ${worst.y}) is not a sharp square ` +
          `of ${factor} x ${factor}: screen pixel +${worst.dx},+${worst.dy} is ` +
          `${worst.got}, not ${worst.want} (web-${ctx.engine.name}-sharp.png)`);
    }
  }
  await game.close();
  return skipped.length ? `not tried: ${skipped.join('; ')}` : undefined;
}

async function checkScenes(ctx) {
  const game = await Game.open(ctx);
  const opened = Date.now();
  // Long enough on the title for it to sleep until a key comes, and through two of the
  // timer's ticks at least: each must still come at a pass of its own before the key's.
  await game.settle(4, 'the title');
  await waitFor('two and a half seconds on the title', 5000, () => Date.now() - opened >= 2500);
  const title = await game.canvas();
  const pressed = Date.now();
  await game.key('Enter', true);
  await game.waitCanvas(CARD_WITHIN_MS, 'the stage-1 card', (p) => !p.equals(title));
  const took = Date.now() - pressed;
  await game.key('Enter', false);
  await game.framesLater(2, 'the card');
  // The title and the card, and every frame on the way, are the simulator's.
  const shown = await framesEqualSimulator(ctx, game, 'scenes');
  const started = Math.min(...(await game.recording())
                               .filter((f) => f[1] === 'Return' && f[2] === 'down')
                               .map((f) => Number(f[0])));
  const before = [...shown].filter(([i]) => i < started).map(([, p]) => p);
  const after = [...shown].filter(([i]) => i >= started).map(([, p]) => p);
  check(
      before.some((p) => p.equals(title)) && after.some((p) => !p.equals(title)),
      'the title was not shown before Return, or nothing else after it');
  // The sleeping title wakes for the key.
  check(took < KEY_ANSWERED_WITHIN_MS, `the card came ${took} ms after Return`);
  const slept = (await game.ticks()).filter((t) => t <= started);
  check(slept.length >= 2,
        `the ticks the title slept through were lost: ${slept} before Return at ${started}`);
  await game.close();
  return `${shown.size} frames, from the title to the card, equal to the simulator's`;
}

async function checkPlay(ctx) {
  const game = await Game.open(ctx);
  const title = await game.canvas();
  // A held Return starts the game: the next frame shows the card.
  await game.key('Enter', true);
  await game.waitCanvas(CARD_WITHIN_MS, 'the card after Return', (p) => !p.equals(title));
  await game.framesLater(2, 'the card');
  await game.key('Enter', false);
  await game.waitCanvas(PLAY_WITHIN_MS, 'play with the energy gauge', (p) => p.gaugeShown());

  // Right and Space held for a while, then Right let go and Space a little later.
  await game.key('ArrowRight', true);
  await game.key('Space', true);
  const rightFrom = await game.iteration();
  await game.framesLater(8, 'holding Right and Space');
  await game.key('ArrowRight', false);
  const rightUntil = await game.iteration();
  await game.framesLater(4, 'holding Space');
  await game.key('Space', false);
  // On past the next timer tick, so that frames after a tick are compared too.
  const ticksBefore = (await game.ticks()).length;
  await waitFor(
      'a timer tick in play', 5000, async () => (await game.ticks()).length > ticksBefore, 50);
  await game.framesLater(3, 'play after the tick');

  // Frame for frame, the simulator's picture of each iteration.
  const shown = await framesEqualSimulator(ctx, game, 'play');
  const last = Math.max(...shown.keys());
  const recording = await game.recording();

  const downs = recording.filter((f) => f[2] === 'down').map((f) => [Number(f[0]), f[1]]);
  for (const key of ['Return', 'Right', 'Space']) {
    check(downs.some(([, k]) => k === key), `the page never delivered ${key} going down`);
  }
  const moved = [];
  for (let i = rightFrom + 1; i < rightUntil; ++i) {
    const now = shown.get(i), before = shown.get(i - 1);
    if (!now || !before) continue;
    const a = now.cannonColumns(), b = before.cannonColumns();
    if (a.length && b.length && a[0] === b[0] + 5) moved.push(i);
  }
  check(
      moved.length >= 4,
      `holding Right moved the cannon by 5 in frames ${moved} of ` +
          `${rightFrom}..${rightUntil}`);
  check(
      [...shown].some(([i, p]) => i > rightFrom && p.shots().length),
      'holding Space fired no shot');
  const ticksInPlay = (await game.ticks()).map((i) => i - 1).filter((i) => i > rightFrom);
  check(ticksInPlay.length, 'no timer tick among the compared play frames');
  await game.close();
  return `${shown.size} frames, iterations 0..${last}, equal to the simulator's`;
}

// The keypad's Enter starts a game as Return does, and Left moves the cannon left.
async function checkKeys(ctx) {
  const game = await Game.open(ctx);
  // What the engine's driver makes of the keypad's Enter.
  await game.evaluate(() => {
    window.testCodes = [];
    addEventListener('keydown', (e) => testCodes.push(e.code), true);
  });
  await game.settle(2, 'the title');
  let note;
  const probe = async () => {
    await game.holdKey('NumpadEnter');
    return (await game.evaluate(() => testCodes)).includes('NumpadEnter');
  };
  if (await probe()) {
    await game.waitCanvas(
        PLAY_WITHIN_MS, 'play after the keypad\'s Enter',
        (p) => p.gaugeShown() && p.cannonColumns().length > 0);
  } else {
    const codes = await game.evaluate(() => testCodes);
    note = `skipped the keypad's Enter: ${ctx.engine.name}'s driver sends it as ${codes}`;
    await game.startPlaying(() => game.holdKey('Enter'));
  }
  const x0 = await game.cannonX();
  await game.key('ArrowLeft', true);
  await game.framesLater(4, 'holding Left');
  await game.key('ArrowLeft', false);
  await game.framesLater(2, 'after Left');
  const x1 = await game.cannonX();
  check(x1 <= x0 - 10, `Left held moved the cannon from ${x0} to ${x1}`);
  await game.close();
  return note;
}

async function checkFocus(ctx) {
  const game = await Game.open(ctx);
  await game.startPlaying(() => game.holdKey('Enter'));
  await game.key('ArrowRight', true);
  const x0 = await game.cannonX();
  await game.framesLater(2, 'holding Right');
  check(await game.cannonX() > x0, 'Right held does not move the cannon');

  // Another tab comes to the front: this one loses the focus, and no key-up ever reaches it.
  const other = await ctx.engine.otherTabInFront();
  let note;
  const lost =
      await waitFor('the focus to leave', 5000, () => game.evaluate(() => !document.hasFocus()))
          .catch(() => false);
  if (!lost) {
    note = `skipped the lost focus: ${ctx.engine.name} leaves the focus on a tab behind another`;
    await other.close();
  } else {
    // The game paused: no frame runs while the tab is behind, nor when it is in front again.
    const before = await game.iteration();
    await sleep(1000);
    check(
        await game.iteration() === before,
        `a tab behind another ran ${(await game.iteration()) - before} frames in a second`);
    await other.close();
    await game.tab.bringToFront();
    await waitFor('the focus back', 5000, () => game.evaluate(() => document.hasFocus()));
    await sleep(500);
    check(await game.iteration() === before, 'coming back went on with the game by itself');
    // P goes on, and Right, let go while the tab was behind, no longer moves the cannon.
    await tap(game, 'KeyP');
    await game.framesLater(3, 'play after the pause');
    const heldX = await game.cannonX();
    check(heldX < 150, `the cannon is at ${heldX}, too near the edge to tell`);
    await game.framesLater(3, 'play without a key');
    check(
        await game.cannonX() === heldX,
        'the cannon moves without a key: losing the focus did not release Right');
  }
  await game.key('ArrowRight', false);
  await game.close();

  // A window too small for the page scrolls, but never by the game's keys.
  let small;
  let both = true;
  try {
    small = await Game.open(ctx, {width: 150, height: 120});
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    // Too narrow for the engine's window: one too low for the page still scrolls.
    note = [note, `the page scrolls only up and down: ${error.message}`].filter(Boolean).join('; ');
    both = false;
    small = await Game.open(ctx, {width: 460, height: 120});
  }
  const scroll = () => small.evaluate(() => [scrollX, scrollY]);
  const overflow = await small.evaluate(
      () =>
          [document.documentElement.scrollWidth > innerWidth,
           document.documentElement.scrollHeight > innerHeight]);
  check(overflow[1] && (overflow[0] || !both), `the small window does not scroll (${overflow})`);
  for (const code of ['Space', 'ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowDown', 'Enter',
                      'NumpadEnter']) {
    await small.key(code, true);
    await small.key(code, false);
    await small.settle(2, code);
    const at = await scroll();
    check(at[0] === 0 && at[1] === 0, `${code} scrolled the page to ${at}`);
  }
  // Other keys are the browser's: here Page Down scrolls.
  await small.key('PageDown', true);
  await small.key('PageDown', false);
  await waitFor(
      'Page Down to scroll the page (else the test cannot tell)', 5000,
      async () => (await scroll())[1] > 0);
  await small.close();
  return note;
}

// The page on a touch screen, 400 x 700: {game, note}, or {note} alone where the engine's
// driver cannot touch.
async function openTouch(ctx) {
  let game;
  try {
    game = await Game.open(ctx, {width: 400, height: 700, touch: true});
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    return {note: `skipped touches: ${error.message}`};
  }
  if (await game.evaluate(() => navigator.maxTouchPoints)) return {game};
  // The driver sends touches, but the page is not told of a touch screen: it is told here.
  await game.close();
  game = await Game.open(ctx, {
    width: 400,
    height: 700,
    touch: true,
    beforeScripts: 'Object.defineProperty(Navigator.prototype, "maxTouchPoints", {get: () => 5});'
  });
  return {
    game,
    note: `${ctx.engine.name}'s driver emulates no touch screen: navigator.maxTouchPoints ` +
        'was set by the test'
  };
}

const TOUCH_BUTTONS = ['left', 'right', 'fire', 'pause'];

// Where the touch buttons stand in a width x height window: all on the page with the hint
// line, none over the playfield, and either all below it or (`beside`) left and right to
// its left, fire and pause to its right, within its height.
async function checkPadPlace(game, width, height, beside) {
  const at = `${width} x ${height}`;
  const field = await game.box('game');
  const hint = await game.box('hint');
  check(hint.top + hint.height <= height, `${at}: the page is ${hint.top + hint.height} high`);
  for (const id of TOUCH_BUTTONS) {
    const b = await game.box(id);
    check(b.width >= 40 && b.height >= 40, `${at}: the ${id} button is ${b.width} x ${b.height}`);
    check(!overlaps(b, field), `${at}: the ${id} button covers the playfield`);
    check(
        b.left >= 0 && b.left + b.width <= width && b.top >= 0 && b.top + b.height <= height,
        `${at}: the ${id} button is off the page (${JSON.stringify(b)})`);
    const place = beside ?
        (['left', 'right'].includes(id) ? b.left + b.width <= field.left :
                                          b.left >= field.left + field.width) &&
            b.top >= field.top && b.top + b.height <= field.top + field.height :
        b.top >= field.top + field.height;
    check(
        place,
        `${at}: the ${id} button is not ${beside ? 'beside' : 'below'} the playfield ` +
            `(${JSON.stringify(b)}, the playfield ${JSON.stringify(field)})`);
  }
  const order = await Promise.all(['left', 'fire', 'right'].map(async (id) => (await game.box(id)).x));
  if (!beside) check(order[0] < order[1] && order[1] < order[2], `${at}: the buttons' order`);
  return field;
}

async function checkTouch(ctx) {
  const {game, note} = await openTouch(ctx);
  if (!game) return note;
  check(
      await game.evaluate(() => getComputedStyle(document.getElementById('pad')).display) !==
          'none',
      'no touch buttons on a touch screen');
  await checkHelpCard(game, {touch: true});
  // Upright, the buttons stand below the playfield.
  const field = await checkPadPlace(game, 400, 700, false);
  // A touch on the playfield is Return: it starts the game.
  await game.startPlaying(async () => {
    await game.tab.touchStart(1, field.x, field.y);
    await game.framesLater(3, 'touching the playfield');
    await game.tab.touchEnd(1);
  });
  // A thumb held on the right button moves the cannon; lifted, the cannon stops.
  const x0 = await game.cannonX();
  const right = await game.box('right');
  await game.tab.touchStart(2, right.x, right.y);
  await game.framesLater(4, 'touching the right button');
  await game.tab.touchEnd(2);
  await game.framesLater(2, 'after the touch');
  const x1 = await game.cannonX();
  check(x1 >= x0 + 10, `a touch on the right button moved the cannon from ${x0} to ${x1}`);
  await game.framesLater(3, 'no touch');
  check(await game.cannonX() === x1, 'the cannon moves on after the touch ended');
  // The fire button fires, while another finger holds the left button.
  const left = await game.box('left');
  const fire = await game.box('fire');
  await game.tab.touchStart(3, left.x, left.y);
  await game.tab.touchStart(4, fire.x, fire.y);
  await game.waitCanvas(
      FRAMES_WITHIN_MS, 'a shot from the fire button', (p) => p.shots().length > 0);
  await game.tab.touchEnd(4);
  await game.tab.touchEnd(3);
  check(
      await game.cannonX() < x1,
      'the left button held with the fire button did not move ' +
          'the cannon');

  // A phone on its side, 844 x 390 at three device pixels a pixel: the buttons stand beside
  // the playfield, which is then larger than with them below (factor 5, not 4), and they
  // still play.
  let scale = 3;
  try {
    await game.tab.setSize(844, 390, scale, true);
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    scale = 1;
    await game.tab.setSize(844, 390, scale, true);
  }
  await game.laidOut('844 x 390', scale === 3 ? 5 : 1, scale);
  await checkPadPlace(game, 844, 390, true);
  const x2 = await game.cannonX();
  const rightBeside = await game.box('right');
  await game.tab.touchStart(5, rightBeside.x, rightBeside.y);
  await game.framesLater(4, 'touching the right button beside the playfield');
  await game.tab.touchEnd(5);
  await game.framesLater(2, 'after the touch');
  check(await game.cannonX() >= x2 + 10, 'the right button beside the playfield moved nothing');
  await game.close();
  return note;
}

// A stand-in for the browser's gamepads: one pad in the standard layout that the test sets.
function installPad() {
  window.testPad = {connected: false, axes: [0, 0, 0, 0], pressed: []};
  navigator.getGamepads = function() {
    const p = window.testPad;
    if (!p.connected) return [null];
    const buttons = [];
    for (let i = 0; i < 17; ++i) {
      const down = p.pressed.includes(i);
      buttons.push({pressed: down, touched: down, value: down ? 1 : 0});
    }
    return [{
      id: 'Test pad',
      index: 0,
      connected: true,
      mapping: 'standard',
      timestamp: 0,
      axes: p.axes.slice(),
      buttons
    }];
  };
}

async function checkGamepad(ctx) {
  const game = await Game.open(ctx);
  await game.evaluate(installPad);
  const pad = ({connected = true, axes = [0, 0, 0, 0], pressed = []} = {}) => game.evaluate((p) => {
    window.testPad = p;
  }, {connected, axes, pressed});
  // The browser announces a pad at its first press.
  await pad();
  await game.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  await game.framesLater(2, 'a pad announced');
  await checkHelpCard(game, {pad: true});
  await game.startPlaying(async () => {
    await pad({pressed: [9]});  // Start
    await game.framesLater(3, 'holding Start');
    await pad();
  });
  const x0 = await game.cannonX();
  await pad({pressed: [15]});  // the D-pad's right
  await game.framesLater(4, 'holding the D-pad right');
  await pad();
  await game.framesLater(2, 'after the D-pad');
  const x1 = await game.cannonX();
  check(x1 >= x0 + 10, `the D-pad's right moved the cannon from ${x0} to ${x1}`);
  await pad({axes: [-0.9, 0, 0, 0], pressed: [0]});  // the stick far left, the south button
  await game.waitCanvas(
      FRAMES_WITHIN_MS, 'a shot from the south button', (p) => p.shots().length > 0);
  await game.framesLater(2, 'the stick left');
  const x2 = await game.cannonX();
  check(x2 < x1, `the left stick pushed left did not move the cannon (${x1}, ${x2})`);
  // The pad goes away with the stick still pushed: the cannon stops.
  await pad({connected: false});
  await game.framesLater(2, 'the pad gone');
  const x3 = await game.cannonX();
  await game.framesLater(3, 'no pad');
  check(await game.cannonX() === x3, 'the cannon moves on after its pad went away');
  await game.close();
}

async function checkSound(ctx) {
  const game = await Game.open(ctx);
  await game.settle(3, 'the title');
  check(!(await game.evaluate(() => vorlimbaTest.sounds)).length, 'the title made a sound');
  const defaults = await game.evaluate(() => [vorlimbaSound.volume(), vorlimbaSound.muted()]);
  check(defaults[0] === 70 && defaults[1] === false, `the sound's defaults: ${defaults}`);
  await game.startPlaying(() => game.holdKey('Enter'));
  await game.holdKey('Space', 4);
  await game.framesLater(30, 'play after the shot');
  let note;
  const state = await game.evaluate(() => VorlimbaSoundState());
  if (state !== 'running') {
    // Is it the page, or has this browser no sound output here? A context of the test's own,
    // made after the player's key, tells.
    const own = await game.evaluate(async () => {
      const context = new AudioContext();
      await Promise.race([context.resume(), new Promise((r) => setTimeout(r, 3000))]);
      const result = context.state;
      context.close();
      return result;
    });
    check(
        own !== 'running', `the first key did not start the page's sound: its context is ${state}`);
    note = `not heard: ${ctx.engine.name} has no sound output here (a new audio context ` +
        `stays ${own})`;
  }

  // The same cues, at the same passes, as the simulator hears for what the page delivered.
  const last = await game.iteration();
  const heard = (await game.evaluate(() => vorlimbaTest.sounds)).filter(([i]) => i <= last);
  const script = path.join(ctx.workdir, 'sound.keys');
  fs.writeFileSync(script, await replayScript(game, last));
  const result = spawnSync(
      ctx.sim, ['--script', script, '--iterations', String(last + 1), '--cues', '-'],
      {encoding: 'utf8', timeout: 120000});
  check(result.status === 0, `the simulator failed: ${result.stderr}`);
  const want = [];
  for (const line of result.stdout.split('\n').filter(Boolean)) {
    const event = JSON.parse(line);
    for (const cue of event.cues)
      want.push([event.i, cue]);
  }
  check(
      JSON.stringify(heard) === JSON.stringify(want),
      `the page's sounds ${JSON.stringify(heard)}, the simulator's cues ${JSON.stringify(want)}`);
  check(heard.some(([, cue]) => cue === 'shot'), `Space made no shot's sound: ${heard}`);

  // M mutes, and the page keeps it; a volume that makes no sense is the default again.
  await game.key('KeyM', true);
  await game.key('KeyM', false);
  await waitFor('M to mute', 5000, () => game.evaluate(() => vorlimbaSound.muted()));
  check(
      await game.evaluate(() => localStorage.getItem('vorlimba.muted')) === 'true',
      'M was not kept in the page\'s storage');
  check((await game.recording()).every((f) => f[1] !== 'M'), 'the game saw M');
  await game.evaluate(() => localStorage.setItem('vorlimba.volume', 'loud'));
  await game.close();
  const again = await Game.open(ctx);
  check(await again.evaluate(() => vorlimbaSound.muted()) === true, 'a new page forgot the mute');
  check(await again.evaluate(() => vorlimbaSound.volume()) === 70, 'a bad stored volume counted');
  await again.evaluate(() => vorlimbaSound.setVolume(35));
  check(
      await again.evaluate(() => localStorage.getItem('vorlimba.volume')) === '35',
      'the page\'s own control did not keep the volume');
  await again.evaluate(() => vorlimbaSound.setMuted(false));
  await again.close();
  return [`${heard.length} sounds, the simulator's cues at the same passes`, note]
      .filter(Boolean)
      .join('; ');
}

// The page's sound runs only while there is something to hear: its audio context is
// suspended 2 s after the last sound, at once in a pause, muted and in a hidden tab, and the
// next sound that can be heard wakes it.
async function checkSoundRests(ctx) {
  const game = await Game.open(ctx);
  const state = () => game.evaluate(() => VorlimbaSoundState());
  const becomes = (want, what, ms = 10000) =>
      waitFor(`${what}: the sound ${want}`, ms, async () => (await state()) === want);
  // A key on the title starts the sound; the title has nothing to say, so it rests.
  await game.key('ArrowLeft', true);
  await game.key('ArrowLeft', false);
  const running =
      await waitFor(
          'the first key to start the sound', 5000, async () => (await state()) === 'running')
          .catch(() => false);
  if (!running) {
    const stays = await state();
    await game.close();
    return `not heard: ${ctx.engine.name} has no sound output here (the context stays ${stays})`;
  }
  const started = Date.now();
  await becomes('suspended', 'the silent title');
  check(Date.now() - started > 1500, `the sound rested after ${Date.now() - started} ms`);

  // A game's first sound wakes it; a pause puts it to rest at once, and play wakes it again.
  await game.startPlaying(() => game.holdKey('Enter'));
  await becomes('running', 'a game');
  for (const [off, on, what] of [['KeyP', 'KeyP', 'a pause'], ['KeyM', 'KeyM', 'muted']]) {
    await tap(game, off);
    await game.key(off, false);
    await becomes('suspended', what, 1500);
    if (what === 'muted') {
      // Sounds that cannot be heard do not wake it.
      const before = (await game.evaluate(() => vorlimbaTest.sounds)).length;
      await game.holdKey('Space', 2);
      await waitFor(
          'a cue while muted', 10000,
          async () => (await game.evaluate(() => vorlimbaTest.sounds)).length > before);
      check(await state() === 'suspended', 'a muted sound woke the context');
    }
    await tap(game, on);
    await game.key(on, false);
    await game.holdKey('Space', 2);
    await becomes('running', `after ${what}`);
  }

  // Another tab in front hides this one: it rests (and the game pauses).
  let note;
  const other = await ctx.engine.otherTabInFront();
  const hidden = await waitFor('the tab hidden', 5000, () => game.evaluate(() => document.hidden))
                     .catch(() => false);
  await other.close();
  if (!hidden) {
    // An engine that keeps a tab behind another visible: the page is told it is hidden as a
    // browser tells it, by the document's visibility and its event.
    await game.evaluate(() => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      document.dispatchEvent(new Event('visibilitychange'));
    });
    note = `${ctx.engine.name} keeps a tab behind another visible: its hiding was told to the page`;
  }
  await becomes('suspended', 'a hidden tab', 1500);
  await game.close();
  return note;
}

async function tap(game, code) {
  await game.key(code, true);
  await game.key(code, false);
}

// Nothing in the picture is brighter than a darkened frame, but for the card's text, which is
// white, gold or grey.
function dark(picture) {
  const text = ['255,255,255', '255,208,64', '160,160,160'];
  for (let y = 0; y < SIZE; y += 3) {
    for (let x = 0; x < SIZE; x += 3) {
      const rgb = picture.at(x, y);
      if (Math.max(...rgb) > 63 && !text.includes(rgb.join(','))) return false;
    }
  }
  return true;
}

// How many pixels of `rgb` the picture has in rows top..bottom, and how far apart the
// leftmost and rightmost of them are.
function textOf(picture, rgb, top, bottom) {
  let pixels = 0, left = SIZE, right = -1;
  for (let y = top; y < bottom; ++y) {
    for (let x = 0; x < SIZE; ++x) {
      if (!picture.is(x, y, rgb)) continue;
      ++pixels;
      left = Math.min(left, x);
      right = Math.max(right, x);
    }
  }
  return {pixels, width: right - left + 1};
}

// The first and last rows that have pixels of `rgb` (top > bottom: none).
function rowsOf(picture, rgb) {
  let top = SIZE, bottom = -1;
  for (let y = 0; y < SIZE; ++y) {
    for (let x = 0; x < SIZE; ++x) {
      if (!picture.is(x, y, rgb)) continue;
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
      break;
    }
  }
  return {top, bottom};
}

// The help card's lines as the page last drew them up, and a check that they have only what
// the page has: the touch buttons with `touch`, the pad's with `pad`.
async function checkHelpCard(game, {touch = false, pad = false} = {}) {
  const card = await game.evaluate(() => window.vorlimbaTest.helpCard || '');
  const has = (line) => card.split('\n').includes(line);
  for (const line of ['Return: start a game', 'Left, Right: move', 'Space: fire',
                      'P, Pause, Esc: pause', 'M: sound on/off', 'F1: this card']) {
    check(has(line), `the help card has no "${line}":\n${card}`);
  }
  for (const browsers of ['F12', 'Ctrl', 'F11', 'Alt+']) {
    check(!card.includes(browsers), `the page's help card names ${browsers}:\n${card}`);
  }
  check(has('Touch < >: move') === touch,
        `the help card ${touch ? 'lacks' : 'has'} the touch buttons:\n${card}`);
  check(has('Pad Start: start, pause') === pad,
        `the help card ${pad ? 'lacks' : 'has'} the pad's buttons:\n${card}`);
}

async function checkPause(ctx) {
  const game = await Game.open(ctx);
  // On the title P does nothing: the title stays as it was.
  const title = await game.canvas();
  await tap(game, 'KeyP');
  await game.settle(3, 'the title after P');
  check((await game.canvas()).equals(title), 'P on the title changed the picture');
  // F1 shows the help card over the title; the Return that closes it starts no game.
  await tap(game, 'F1');
  await game.waitCanvas(FRAMES_WITHIN_MS, 'the help card after F1', dark);
  await checkHelpCard(game);
  await tap(game, 'Enter');
  await game.waitCanvas(FRAMES_WITHIN_MS, 'the title after the card', (p) => p.equals(title));
  await game.settle(5, 'the title after the card');
  check(
      (await game.canvas()).equals(title) &&
          !(await game.recording()).some((f) => f[1] === 'Return' && f[2] === 'down'),
      'the Return that closed the help card started a game');
  await game.startPlaying(() => game.holdKey('Enter'));
  await game.key('Space', true);
  await game.framesLater(6, 'firing');
  let keyCard;
  for (const code of ['KeyP', 'Escape', 'Pause']) {
    await tap(game, code);
    const paused = await game.waitCanvas(FRAMES_WITHIN_MS, `the pause card after ${code}`, dark);
    keyCard = keyCard || paused;
    const at = await game.iteration();
    await sleep(1500);
    check(
        await game.iteration() === at && (await game.canvas()).equals(paused),
        `${code}: the paused game moved (iteration ${at}, then ${await game.iteration()})`);
    await tap(game, code);
    await game.framesLater(4, 'play after the pause');
  }
  await game.key('Space', false);
  await game.framesLater(2, 'play after Space');

  // Every frame the page showed, before, between and after the pauses, is the simulator's.
  const shown = await framesEqualSimulator(ctx, game, 'pause');
  const recording = await game.recording();
  // Four and a half seconds paused would have ticked the timer four times: in the game, whose
  // passes are 50 ms apart, the ticks in the recording are a second of its clock apart, 20
  // passes, pauses or not. A busy machine runs a few passes late, and 15 to 25 allows for it;
  // a timer that ran on through a pause would bring its ticks out on the passes just after
  // it, and one held twice would leave some fifty passes between two. (The ticks an idle title
  // slept through come at passes one after another.)
  const started = Math.min(
      ...recording.filter((f) => f[1] === 'Return' && f[2] === 'down').map((f) => Number(f[0])));
  const ticks = (await game.ticks()).filter((t) => t > started);
  const gaps = ticks.slice(1).map((t, k) => t - ticks[k]);
  check(
      ticks.length >= 3 && gaps.every((g) => g >= 15 && g <= 25),
      `the timer's ticks in the game are not 20 passes apart: ${ticks}`);
  await game.close();

  // On a touch screen, the pause button under the playfield pauses, the card says to tap, a
  // tap on a menu item chooses it (on Volume's right half, a step up), and a tap on the
  // playfield off the items plays on (the game never sees a tap as Return).
  const {game: touch, note} = await openTouch(ctx);
  if (touch) {
    await touch.startPlaying(() => touch.holdKey('Enter'));
    const button = await touch.box('pause');
    check(button.width > 0 && button.height > 0, 'no pause button on a touch screen');
    await touch.tab.touchStart(1, button.x, button.y);
    await touch.tab.touchEnd(1);
    const tapCard =
        await touch.waitCanvas(FRAMES_WITHIN_MS, 'the pause card after the pause button', dark);
    const at = await touch.iteration();
    await sleep(500);
    check(await touch.iteration() === at, 'the pause button did not stop the game');
    // The menu is the same; under it, in grey, the touch screen's card says to tap.
    const menu = (p) => textOf(p, [255, 255, 255], 0, 125);
    const goOn = (p) => textOf(p, [160, 160, 160], 125, 160);
    check(
        menu(tapCard).pixels === menu(keyCard).pixels && menu(tapCard).pixels > 0,
        'the pause menu on a touch screen is another');
    check(
        goOn(tapCard).width > 40 && goOn(keyCard).pixels === 0,
        `the pause menu on a touch screen says how to go on in ${goOn(tapCard).width} ` +
            `pixels, the keys' menu in ${goOn(keyCard).width}: not the tap's line alone`);
    const returns = async () => (await touch.recording())
                                    .filter((f) => f[1] === 'Return' && f[2] === 'down').length;
    const returnsBefore = await returns();
    // A tap at the playfield's pixel (x, y), in the middle of it: the canvas shows each of
    // them as a square of field.width / 180 CSS pixels.
    const field = await touch.box('game');
    const tapAt = async (id, x, y) => {
      const pageX = field.left + (x + 0.5) * field.width / SIZE;
      const pageY = field.top + (y + 0.5) * field.height / SIZE;
      await touch.tab.touchStart(id, pageX, pageY);
      await touch.tab.touchEnd(id);
    };
    // Resume, the item chosen, is the gold text; Volume's row is the next, 15 pixels down.
    const resume = rowsOf(tapCard, [255, 208, 64]);
    check(resume.bottom > resume.top, 'no item chosen in gold on the pause card');
    const volumeY = Math.round((resume.top + resume.bottom) / 2) + 15;
    const volumeBefore = await touch.evaluate(() => vorlimbaSound.volume());
    const volumeUp = Math.min(100, Math.floor(volumeBefore / 10) * 10 + 10);
    await tapAt(2, 170, volumeY);
    await waitFor(
        'the volume a step up after a tap on its right half', 5000,
        async () => await touch.evaluate(() => vorlimbaSound.volume()) === volumeUp);
    await touch.waitCanvas(
        FRAMES_WITHIN_MS, 'the menu with Volume chosen after the tap',
        (p) => dark(p) && !p.equals(tapCard) && rowsOf(p, [255, 208, 64]).top > resume.bottom);
    check(await touch.iteration() === at, 'the game moved under the menu as its item was tapped');
    // The volume's note, along the bottom edge, goes before play goes on, as every frame of
    // play is to be the simulator's.
    const band = (p) => p.rgb.subarray(165 * SIZE * 3);
    await touch.waitCanvas(
        FRAMES_WITHIN_MS, 'the volume\'s note gone', (p) => band(p).equals(band(tapCard)));
    // Above the heading is off every item.
    await tapAt(3, 90, 4);
    await touch.waitCanvas(FRAMES_WITHIN_MS, 'play after a tap off the items', (p) => !dark(p));
    await touch.framesLater(4, 'play after the tap');
    check(!dark(await touch.canvas()), 'the pause card came back after the tap');
    check(await returns() === returnsBefore, 'a tap on the card reached the game as Return');
    // The next checks' pages start from the default volume.
    await touch.evaluate(() => localStorage.removeItem('vorlimba.volume'));
    await framesEqualSimulator(ctx, touch, 'pause-touch');
    await touch.close();
  }
  return [`paused by P, Escape and Pause: ${shown.size} frames equal the simulator's`, note]
      .filter(Boolean)
      .join('; ');
}

// The pause menu: Escape on the title opens it with Back, whose Return starts no game; in
// play, Volume goes up a step (kept in the page's storage, with a note), Full screen goes there
// and back where the page offers it, Keys shows the help card and a key closes it back to the
// menu, and Resume goes on. No key the menu took reaches the game, and every frame is the
// simulator's.
async function checkMenu(ctx) {
  const notes = [];
  const game = await Game.open(ctx);
  const title = await game.canvas();
  await tap(game, 'Escape');
  const titleMenu = await game.waitCanvas(FRAMES_WITHIN_MS, 'the menu over the title', dark);
  titleMenu.save(`web-${ctx.engine.name}-menu.png`);
  check(!titleMenu.equals(title), 'Escape on the title showed no menu');
  await tap(game, 'Enter');
  await game.waitCanvas(FRAMES_WITHIN_MS, 'the title after Back', (p) => p.equals(title));
  await game.settle(5, 'the title after Back');
  check(
      (await game.canvas()).equals(title) &&
          !(await game.recording()).some((f) => f[1] === 'Return'),
      'the Return that chose Back reached the game');

  await game.startPlaying(() => game.holdKey('Enter'));
  await tap(game, 'Escape');
  const menu = await game.waitCanvas(FRAMES_WITHIN_MS, 'the menu in play', dark);
  const pausedAt = await game.iteration();
  // The note's band along the bottom edge.
  const band = (p) => p.rgb.subarray(165 * SIZE * 3);
  await tap(game, 'ArrowDown');
  await tap(game, 'ArrowRight');
  await waitFor(
      'the volume a step up, kept', 5000,
      () => game.evaluate(
          () => window.vorlimbaSound.volume() === 80 &&
              localStorage.getItem('vorlimba.volume') === '80'));
  await game.waitCanvas(
      FRAMES_WITHIN_MS, 'the volume\'s note', (p) => !band(p).equals(band(menu)));
  await game.waitCanvas(FRAMES_WITHIN_MS, 'the note gone', (p) => band(p).equals(band(menu)));
  const fullscreenOffered =
      await game.evaluate(() => !document.getElementById('fullscreen').hidden);
  // A key that moves through the menu: the menu as it then shows.
  const moved = async (code) => {
    const before = await game.canvas();
    await tap(game, code);
    return game.waitCanvas(
        FRAMES_WITHIN_MS, `the menu after ${code}`, (p) => dark(p) && !p.equals(before));
  };
  if (fullscreenOffered) {
    const windowed = await moved('ArrowDown');
    await tap(game, 'Enter');
    const entered = await waitFor(
                        'full screen from the menu', 5000,
                        () => game.evaluate(() => !!document.fullscreenElement))
                        .catch(() => false);
    if (entered) {
      await tap(game, 'Enter');
      await waitFor(
          'the window again from the menu', 5000,
          () => game.evaluate(() => !document.fullscreenElement));
      // The menu shows it once the page has heard of it.
      await game.waitCanvas(
          FRAMES_WITHIN_MS, 'the menu saying full screen is off', (p) => p.equals(windowed));
      notes.push('full screen and back from the menu');
    } else {
      notes.push(`${ctx.engine.name} went to no full screen here`);
    }
  } else {
    notes.push(`${ctx.engine.name} offers no full screen: the menu has none`);
  }
  const onKeys = await moved('ArrowDown');
  await tap(game, 'Enter');
  const help = await game.waitCanvas(
      FRAMES_WITHIN_MS, 'the help card from Keys', (p) => dark(p) && !p.equals(onKeys));
  await tap(game, 'Space');
  await game.waitCanvas(
      FRAMES_WITHIN_MS, 'the menu again after the help card', (p) => p.equals(onKeys));
  check(!help.equals(menu), 'Keys showed the menu, not the help card');
  check(await game.iteration() === pausedAt, 'the game moved under the menu');
  for (let i = 0; i < (fullscreenOffered ? 3 : 2); ++i)
    await tap(game, 'ArrowUp');
  await tap(game, 'Enter');
  await game.waitCanvas(FRAMES_WITHIN_MS, 'play after Resume', (p) => !dark(p));
  await game.framesLater(6, 'play after the menu');
  const recording = await game.recording();
  const keys = recording.filter((f) => f[2] === 'down' || f[2] === 'up');
  check(
      keys.every((f) => f[1] === 'Return') &&
          keys.filter((f) => f[2] === 'down').length === 1,
      `keys the menu took reached the game: ${keys.map((f) => f.join(' '))}`);
  const shown = await framesEqualSimulator(ctx, game, 'menu');
  // The next checks' pages start from the default volume.
  await game.evaluate(() => localStorage.removeItem('vorlimba.volume'));
  await game.close();
  notes.push(`${shown.size} frames equal the simulator's`);
  return notes.join('; ');
}

// The canvas's pixels, read in a tab without the watcher.
async function canvasOf(tab) {
  const encoded = await tab.evaluate(() => {
    const d = document.getElementById('game').getContext('2d').getImageData(0, 0, 180, 180).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4)
      s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return new Picture(Buffer.from(encoded, 'base64'), 'the page\'s canvas');
}

// The page in `tab` has loaded the game: its title shows. A page whose server goes away, or
// that is left for another, before then rightly reports its unfinished loads as errors.
async function loaded(tab, what) {
  return waitFor(`${what}: the title`, LOAD_WITHIN_MS, async () => {
    const p = await canvasOf(tab);
    return p.rgb.some((v) => v !== 0) && p;
  });
}

// The page in `tab` plays: the title shows, and a held Return leads to the energy gauge.
async function plays(tab, what) {
  const title = await loaded(tab, what);
  await tab.key('Enter', true);
  await waitFor(
      `${what}: the card`, CARD_WITHIN_MS, async () => !(await canvasOf(tab)).equals(title));
  await tab.key('Enter', false);
  await waitFor(`${what}: play`, PLAY_WITHIN_MS, async () => (await canvasOf(tab)).gaugeShown());
}

// The page as an installable app: its manifest, and the icons it names, made from the
// game's icon.
async function checkInstall(ctx) {
  const game = await Game.open(ctx);
  const manifest = await game.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const response = await fetch(link.href);
    const data = await response.json();
    const icons = [];
    for (const icon of data.icons) {
      const img = new Image();
      img.src = new URL(icon.src, link.href).href;
      await img.decode();
      icons.push([icon.src, icon.sizes, icon.type, `${img.naturalWidth}x${img.naturalHeight}`]);
    }
    const theme = document.querySelector('meta[name="theme-color"]');
    return {type: response.headers.get('content-type'), data, icons, theme: theme && theme.content};
  });
  const {data} = manifest;
  check(manifest.type === 'application/manifest+json', `the manifest is sent as ${manifest.type}`);
  check(data.name === 'Vorlimba' && data.short_name === 'Vorlimba', `the manifest's names`);
  check(['standalone', 'fullscreen'].includes(data.display), `display: ${data.display}`);
  check(
      data.background_color === '#000000' && data.theme_color === '#000000' &&
          manifest.theme === '#000000',
      'the manifest\'s colours are not black');
  check(
      data.start_url === './' && data.scope === './',
      'the manifest\'s addresses are not relative to the page, so a sub-path would break them');
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i[1] === `${size}x${size}`);
    check(
        icon && icon[2] === 'image/png' && icon[3] === `${size}x${size}`,
        `no ${size} x ${size} PNG icon that loads at that size: ${JSON.stringify(manifest.icons)}`);
    const bytes = Buffer.from(await game.evaluate(async (src) => {
      const b = new Uint8Array(await (await fetch(src)).arrayBuffer());
      let s = '';
      for (const x of b)
        s += String.fromCharCode(x);
      return btoa(s);
    }, icon[0]), 'base64');
    check(
        bytes.equals(fs.readFileSync(path.join(SOURCE, 'assets', 'icons', `vorlimba-${size}.png`))),
        `${icon[0]} is not the game's icon at ${size}`);
  }
  let note;
  try {
    // The browser's own verdict: the manifest parses cleanly and the page can be installed.
    await waitFor(
        'the service worker in control', LOAD_WITHIN_MS,
        () => game.evaluate(() => !!navigator.serviceWorker.controller));
    const parsed = await game.tab.devtools('Page.getAppManifest');
    check(
        !parsed.errors.length,
        `the browser finds faults in the manifest: ${JSON.stringify(parsed.errors)}`);
    const {installabilityErrors} = await game.tab.devtools('Page.getInstallabilityErrors');
    check(
        !installabilityErrors.length,
        `the browser would not install the page: ${JSON.stringify(installabilityErrors)}`);
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    note = `the browser's verdict on installing is asked of Chromium only: ${error.message}`;
  }
  await game.close();
  return note;
}

// After one visit the page plays with its server stopped, from a folder of the host, and a new
// build replaces the kept one.
async function checkOffline(ctx) {
  const site = ctx.offline =
      await Site.start(ctx.siteDir, ctx.workdir, {watcher: false, subPath: 'games/vorlimba'});
  const tab = await ctx.engine.newTab();
  try {
    await tab.goto(site.url);
    const scope = await waitFor(
        'the service worker in control', LOAD_WITHIN_MS,
        () => tab.evaluate(
            async () =>
                navigator.serviceWorker.controller && (await navigator.serviceWorker.ready).scope));
    check(scope === site.url, `the service worker's scope is ${scope}, not ${site.url}`);
    const kept = await tab.evaluate(() => caches.keys());
    check(
        kept.length === 1 && kept[0].startsWith(`vorlimba ${site.url} `),
        `the caches after the first visit: ${kept}`);
    await loaded(tab, 'the first visit');

    await site.stop();
    await tab.goto(site.url);
    await plays(tab, 'offline');

    // A new build: a changed page, and its worker written again by the build's own step.
    const index = path.join(site.dir, 'index.html');
    fs.writeFileSync(
        index,
        fs.readFileSync(index, 'utf8')
            .replace(
                '<title>Vorlimba</title>',
                '<title>Vorlimba</title><meta name="test-build" content="2">'));
    const worker = fs.readFileSync(path.join(site.dir, 'service_worker.js'), 'utf8');
    const files = /const FILES = \[(.*)\];/.exec(worker)[1]
                      .split(', ')
                      .map((f) => f.slice(1, -1))
                      .filter((f) => f !== './');
    const made = spawnSync(
        'cmake',
        [
          `-DSITE=${site.dir}`, `-DTEMPLATE=${path.join(SOURCE, 'web', 'service_worker.js')}`,
          `-DFILES=${files.join(',')}`, '-P', path.join(SOURCE, 'web', 'make_service_worker.cmake')
        ],
        {encoding: 'utf8', timeout: 60000});
    check(made.status === 0, `make_service_worker.cmake failed: ${made.stderr}`);
    const build = (text) => /const BUILD = '(\w+)'/.exec(text)[1];
    const newBuild = build(fs.readFileSync(path.join(site.dir, 'service_worker.js'), 'utf8'));
    check(newBuild !== build(worker), 'a changed page made the same build name');
    await site.restart();
    // The browser looks for a new worker at the next load; it keeps the new build, takes over
    // and drops the old cache.
    await tab.goto(site.url);
    await waitFor('the new build kept, the old one dropped', LOAD_WITHIN_MS, async () => {
      const names = await tab.evaluate(() => caches.keys());
      return names.length === 1 && names[0] === `vorlimba ${site.url} ${newBuild}`;
    }, 100);
    await loaded(tab, 'the old build, as the new one was kept');
    await tab.goto(site.url);
    check(
        await tab.evaluate(() => !!document.querySelector('meta[name="test-build"]')),
        'the load after the new build still shows the old page');
    await loaded(tab, 'the new build');
    await site.stop();
    await tab.goto(site.url);
    check(
        await tab.evaluate(() => !!document.querySelector('meta[name="test-build"]')),
        'offline, the old page came back');
    await plays(tab, 'the new build offline');
  } finally {
    await tab.close();
    await site.stop();
  }
}

// A site with one of its files missing: the first visit keeps nothing, leaves no cache behind,
// and says once that offline play is not ready; the game itself still plays.
async function checkOfflineNotReady(ctx) {
  const site = await Site.start(ctx.siteDir, ctx.workdir, {watcher: false});
  // An icon only the manifest names: the page itself asks for nothing that is missing.
  fs.rmSync(path.join(site.dir, 'icon-512.png'));
  const tab = await ctx.engine.newTab();
  try {
    await tab.goto(site.url);
    const told = 'Offline play is not ready: the page could not keep its files.';
    const hint = () => tab.evaluate(() => document.getElementById('hint').textContent);
    await waitFor(
        'the hint that offline play is not ready', LOAD_WITHIN_MS,
        async () => (await hint()) === told, 100);
    const kept = await tab.evaluate(() => caches.keys());
    check(
        !kept.some((name) => name.startsWith(`vorlimba ${site.url}`)),
        `a failed first visit left the caches ${kept}`);
    check(
        await tab.evaluate(() => !navigator.serviceWorker.controller),
        'a worker took over though it could not keep the files');
    await plays(tab, 'a site without all its files');
  } finally {
    await tab.close();
    await site.stop();
  }
}

function overlaps(a, b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
      b.top < a.top + a.height;
}

// The page's own buttons (full screen, sound) lie outside the playfield at every size, never
// take the game's keys, and the sound button does what it says.
async function checkButtons(ctx) {
  const game = await Game.open(ctx);
  const notes = [];
  // The bar's buttons, and with them those a game leaves when it is over (shown here as the
  // game's end shows them), at each window size, and the factor its playfield gets (as in
  // SIZES); the narrowest a phone upright.
  const afterGame = ['copylink', 'saveclip'];
  const showAfterGame = (on) => game.evaluate((ids, on_) => {
    for (const id of ids) document.getElementById(id).hidden = !on_;
  }, afterGame, on);
  for (const [width, height, factor] of [[800, 600, 3], [1920, 1080, 5], [500, 400, 2],
                                         [1000, 1000, 5], [320, 568, 1]]) {
    try {
      await game.tab.setSize(width, height);
    } catch (error) {
      if (!(error instanceof Unsupported)) throw error;
      notes.push(`not tried at ${width} x ${height}: ${error.message}`);
      continue;
    }
    for (const after of [false, true]) {
      await showAfterGame(after);
      const at = `${width} x ${height}${after ? ' after a game' : ''}`;
      const field = await game.laidOut(at, factor);
      for (const id of ['fullscreen', 'sound', ...(after ? afterGame : [])]) {
        const button = await game.box(id);
        if (id === 'fullscreen' && !button.width) continue;  // no full screen in this browser
        check(button.width > 0 && button.height > 0, `${at}: no ${id} button`);
        check(!overlaps(button, field), `${at}: the ${id} button covers the playfield`);
        check(
            button.left >= 0 && button.left + button.width <= width &&
                button.top + button.height <= height,
            `${at}: the ${id} button is off the page (${JSON.stringify(button)})`);
      }
      const page = await game.evaluate(
          () => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
      check(
          page[0] <= width && page[1] <= height,
          `${at}: the page is ${page[0]} x ${page[1]}, larger than its window`);
    }
  }
  await showAfterGame(false);
  await game.tab.setSize(800, 600);
  await game.startPlaying(() => game.holdKey('Enter'));

  // Sound off and on again, by the button and by M: the button always names what a click
  // does next.
  const sound = await game.box('sound');
  const label = () => game.evaluate(() => {
    return [document.getElementById('sound').textContent, vorlimbaSound.muted()];
  });
  check(JSON.stringify(await label()) === '["Mute",false]', `the sound button: ${await label()}`);
  await game.tab.click(sound.x, sound.y);
  await waitFor(
      'the sound off, the button offering it back', 5000,
      async () => JSON.stringify(await label()) === '["Unmute",true]');
  // The click left the keys with the game: Space fires, and presses no button.
  check(
      await game.evaluate(() => document.activeElement.id) === 'game',
      `after a click on the sound button the focus is on ${
          await game.evaluate(() => document.activeElement.id)}`);
  await game.key('Space', true);
  await game.waitCanvas(FRAMES_WITHIN_MS, 'a shot after the click', (p) => p.shots().length > 0);
  await game.key('Space', false);
  check((await label())[1] === true, 'Space pressed the sound button');
  await tap(game, 'KeyM');
  await waitFor(
      'M showing on the button', 5000,
      async () => JSON.stringify(await label()) === '["Mute",false]');
  await tap(game, 'KeyM');
  await waitFor(
      'M again showing on the button', 5000,
      async () => JSON.stringify(await label()) === '["Unmute",true]');
  await game.evaluate(() => vorlimbaSound.setMuted(false));

  check(
      await game.evaluate(() => document.activeElement.id) === 'game',
      'the buttons took the focus');
  await game.close();
  return notes.join('; ');
}

// Some browsers take the focus from the page for a moment as their window goes to full
// screen. Where the test can, it makes the page's own request do the same: a blur before the
// change and the focus back just after.
const BLUR_AS_FULLSCREEN_STARTS = String.raw`
(function() {
  const request = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function(...args) {
    window.dispatchEvent(new FocusEvent('blur'));
    const asked = request.apply(this, args);
    document.addEventListener('fullscreenchange', () => {
      setTimeout(() => window.dispatchEvent(new FocusEvent('focus')), 0);
    }, {once: true});
    return asked;
  };
})();
`;

// Full screen by the page's button goes on with the game, refitted to the screen and sharp;
// the browser's Escape out of it pauses the game, which P goes on with as if nothing happened.
async function checkFullscreen(ctx) {
  const notes = [];
  let game;
  try {
    game = await Game.open(ctx, {beforeScripts: BLUR_AS_FULLSCREEN_STARTS});
    notes.push('the focus lost for a moment as full screen began');
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    game = await Game.open(ctx);
  }
  if (!(await game.evaluate(() => !document.getElementById('fullscreen').hidden))) {
    await game.close();
    return `skipped: ${ctx.engine.name} offers no full screen to the page: its button is hidden`;
  }
  await game.startPlaying(() => game.holdKey('Enter'));
  const before = await game.box('game');
  const button = await game.box('fullscreen');
  await game.tab.click(button.x, button.y);
  const entered =
      await waitFor('full screen', 5000, () => game.evaluate(() => !!document.fullscreenElement))
          .catch(() => false);
  if (!entered) {
    await game.close();
    return `skipped: ${ctx.engine.name} went to no full screen here`;
  }
  // The button hears of the change in an event of its own, a moment later.
  await waitFor(
      'the full-screen button saying how to leave', 5000,
      async () => await game.evaluate(() => document.getElementById('fullscreen').textContent) ===
          'Leave full screen');
  const fitted = await waitFor('the playfield refitted', 5000, async () => {
    const [w, h, ratio] = await game.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]);
    const factor = Math.max(1, Math.floor(Math.min(w, h - 36) * ratio / 180));
    const box = await game.box('game');
    return Math.abs(box.width - 180 * factor / ratio) < 0.01 && [w, h, factor];
  });
  notes.push(`full screen ${fitted[0]} x ${fitted[1]}, factor ${fitted[2]}`);
  check(
      await game.evaluate(
          () => getComputedStyle(document.getElementById('game')).imageRendering) !== 'auto',
      'the full-screen playfield is smoothed');
  // The game went on: frames come, and none is the pause card.
  await game.framesLater(10, 'play in full screen (did going to full screen pause the game?)');
  check(!dark(await game.canvas()), 'going to full screen showed the pause card');

  // The browser's own Escape leaves full screen, and the page never hears the key go down.
  await tap(game, 'Escape');
  const left = await waitFor(
                   'the browser\'s Escape leaving full screen', 5000,
                   () => game.evaluate(() => !document.fullscreenElement))
                   .catch(() => false);
  if (!left) {
    // The driver's Escape goes to the page, not to the browser: the test leaves full screen as
    // the browser would, unasked by the page. (The page pauses at that Escape in any case.)
    notes.push(`${ctx.engine.name}'s driver cannot press the browser's Escape: left by the test`);
    await game.evaluate(() => document.exitFullscreen());
    await waitFor(
        'the window again', 5000, () => game.evaluate(() => !document.fullscreenElement));
  }
  await game.waitCanvas(FRAMES_WITHIN_MS, 'the pause card after leaving full screen', dark);
  await waitFor(
      'the playfield back at its size', 5000,
      async () => Math.abs((await game.box('game')).width - before.width) < 0.01);
  await waitFor(
      'the full-screen button offering it again', 5000,
      async () => await game.evaluate(() => document.getElementById('fullscreen').textContent) ===
          'Full screen');
  await tap(game, 'KeyP');
  await game.framesLater(4, 'play after the pause');
  const shown = await framesEqualSimulator(ctx, game, 'fullscreen');
  check(
      await game.evaluate(() => document.activeElement.id) === 'game',
      'the full-screen button took the focus');
  await game.close();
  notes.push(`${shown.size} frames equal the simulator's`);
  return notes.join('; ');
}

// --- Shared runs, clips and kept runs --------------------------------------------------------

// Runs the simulator with `args`; its standard output.
function runSim(ctx, args) {
  const result = spawnSync(ctx.sim, args, {encoding: 'utf8', timeout: 120000});
  check(
      result.status === 0,
      `the simulator failed (exit ${result.status}) on ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

// A short game to share: the title, the card, and a few seconds of moving and firing, closed.
const SHARED_GAME = [
  '60 Return down', '63 Return up', '95 Space down', '100 Right down', '125 Right up',
  '140 Left down', '150 Left up', '190 Space up', '240 close'
].join('\n') + '\n';
const SHARED_LAST = 239;  // the close at 240: the run's last frame is 239's

// The simulator's link of SHARED_GAME at the test site's address.
function sharedLink(ctx) {
  const script = path.join(ctx.workdir, 'shared.keys');
  fs.writeFileSync(script, SHARED_GAME);
  const link = runSim(ctx, ['--script', script, '--iterations', '1000', '--link', ctx.site.url]);
  check(link.startsWith(ctx.site.url + '#run='), `the simulator's link: ${link}`);
  return link.trim();
}

// `probe` of the page, false while the page is being loaded anew.
function acrossLoads(game, probe) {
  return () => game.evaluate(probe).catch(() => false);
}

function shown(game, id) {
  return game.evaluate((name) => !document.getElementById(name).hidden, id);
}

async function clickButton(game, id) {
  const box = await game.box(id);
  check(box.width > 0, `the ${id} button is not shown`);
  await game.tab.click(box.x, box.y);
}

// Real milliseconds for the shared run's next `count` frames.
async function framesTake(game, count, what) {
  const started = Date.now();
  await game.framesLater(count, what);
  return Date.now() - started;
}

// A link made by the simulator plays on the page, frame for frame the simulator's, with pause,
// x2 and x4, to the run's last frame; Restart plays it again, Play leaves it for a game.
async function checkSharedRun(ctx) {
  const link = sharedLink(ctx);
  // x2 and x4 make the frames come faster: timed in a page that keeps no pictures, since
  // reading every frame back would set the pace on a busy machine, not the playback.
  const light =
      await Game.open(ctx, {address: '?pictures=none' + link.slice(ctx.site.url.length)});
  await waitFor('the playback buttons', 5000, () => shown(light, 'playpause'));
  await light.waitIteration(90, PLAY_WITHIN_MS, 'the shared run in play');
  const once = await framesTake(light, 10, 'the run at x1');
  await clickButton(light, 'speed');
  const twice = await framesTake(light, 10, 'the run at x2');
  await clickButton(light, 'speed');
  const fourTimes = await framesTake(light, 10, 'the run at x4');
  check(
      twice < once * 0.8 && fourTimes < once * 0.6,
      `ten frames took ${once} ms at x1, ${twice} ms at x2, ${fourTimes} ms at x4`);
  await light.close();

  const game = await Game.open(ctx, {address: link.slice(ctx.site.url.length)});
  await waitFor('the playback buttons', 5000, () => shown(game, 'playpause'));
  check(!(await shown(game, 'copylink')), 'a shared run offers its link as a game would');
  await game.waitIteration(90, PLAY_WITHIN_MS, 'the shared run in play');

  // Paused, no frame comes; resumed, they come again.
  await clickButton(game, 'playpause');
  await waitFor(
      'the button offering to resume', 5000,
      async () => await game.evaluate(() => document.getElementById('playpause').textContent) ===
          'Resume');
  const pausedAt = await game.iteration();
  await sleep(600);
  check(await game.iteration() <= pausedAt + 1, 'the paused run went on');
  await clickButton(game, 'playpause');
  await game.framesLater(10, 'the run at x1');
  await clickButton(game, 'speed');
  await game.framesLater(10, 'the run at x2');
  await clickButton(game, 'speed');
  check(
      await game.evaluate(() => document.getElementById('speed').textContent) === 'Speed x4',
      'the speed button does not say x4 after two clicks');
  await game.framesLater(10, 'the run at x4');

  // Hidden, the page pauses the run as it pauses a game (told as a browser tells it).
  await game.evaluate(() => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
    document.dispatchEvent(new Event('visibilitychange'));
    delete document.hidden;
  });
  check(
      await game.evaluate(() => document.getElementById('playpause').textContent) === 'Resume',
      'hiding the page did not pause the shared run');
  await clickButton(game, 'playpause');

  // The end: the run's last frame stands, and the page offers Play and Restart.
  await waitFor(
      'the end of the shared run', 30000,
      async () => await shown(game, 'play') && !(await shown(game, 'playpause')), 50);
  const last = await game.canvas();
  const frames = await game.frames();
  check(Math.max(...frames.keys()) === SHARED_LAST, `the run ended at ${Math.max(...frames.keys())}`);
  const frame = simulate(ctx, link + '\n', SHARED_LAST + 1, 'shared');
  for (const [i, picture] of frames) samePicture(ctx, `shared-${i}`, picture, frame(i));
  samePicture(ctx, 'shared-last', last, frame(SHARED_LAST));

  // Restart plays it again from its start; Play leaves it for a game of one's own.
  await clickButton(game, 'restart');
  await waitFor(
      'the shared run again', LOAD_WITHIN_MS,
      acrossLoads(game, () => window.vorlimbaTest && vorlimbaTest.iteration() >= 2 &&
                  !document.getElementById('playpause').hidden && location.hash !== ''));
  await clickButton(game, 'play');
  await waitFor(
      'the title after Play', LOAD_WITHIN_MS,
      acrossLoads(game, () => window.vorlimbaTest && vorlimbaTest.iteration() >= 2 &&
                  location.hash === '' && document.getElementById('playpause').hidden));
  await game.startPlaying(() => game.holdKey('Enter'));
  await game.close();
  return `${frames.size} frames equal the simulator's; ten frames took ${once}, ${twice} and ` +
      `${fourTimes} ms at x1, x2 and x4`;
}

// Links that do not decode: one notice each, and the page as it is without a link.
async function checkBadLinks(ctx) {
  const compact = sharedLink(ctx).split('#run=')[1];
  const cases = [];
  for (let n = 10; n < compact.length; n += 10) {
    cases.push([`cut at ${n}`, compact.slice(0, n), /cut short|damaged/]);
  }
  const bytes = Buffer.from(compact, 'base64url');
  bytes[0] = 2;
  cases.push(['form 2', bytes.toString('base64url'), /form 2/]);
  cases.push(['not base64url', compact.slice(0, 20) + '*' + compact.slice(21), /not base64url/]);
  let game = null;
  for (const [i, [what, text, reason]] of cases.entries()) {
    const address = `?case=${i}#run=${text}`;
    if (!game) {
      game = await Game.open(ctx, {address});
    } else {
      await game.tab.goto(ctx.site.url + address);
      await game.waitIteration(2, LOAD_WITHIN_MS, `${what}: the game's first frames`);
    }
    const notice = await waitFor(
        `${what}: the notice`, 5000,
        () => game.evaluate(() => {
          const n = document.getElementById('notice');
          return !n.hidden && n.textContent;
        }));
    check(reason.test(notice), `${what}: the notice says ${JSON.stringify(notice)}`);
    const page = await game.evaluate(
        () =>
            [document.getElementById('hint').textContent,
             document.getElementById('playpause').hidden, document.getElementById('play').hidden]);
    check(
        page[0].includes('Return') && page[1] && page[2],
        `${what}: the page is not as without a link: ${page}`);
  }
  // The title plays as it does without a link, and a game starts.
  await game.startPlaying(() => game.holdKey('Enter'));
  await game.close();
  return `${cases.length} bad links`;
}

// The clip the page makes next (by its Save clip button or its menu's), once `ask` has asked
// for it: {gif, from, iterations, scale}.
async function nextClip(game, ask) {
  await game.evaluate(() => {
    vorlimbaRuns.lastClip = null;
  });
  await ask();
  const clip = await waitFor(
      'the clip', 60000,
      () => game.evaluate(() => {
        const c = vorlimbaRuns.lastClip;
        if (!c) return null;
        let s = '';
        for (const b of c.gif) s += String.fromCharCode(b);
        return {gif: btoa(s), from: c.from, iterations: c.iterations, scale: c.scale};
      }),
      100);
  clip.gif = Buffer.from(clip.gif, 'base64');
  return clip;
}

// The simulator's states of `recordingFile` over `iterations` iterations.
function simulatorStates(ctx, recordingFile, iterations, name) {
  const trace = path.join(ctx.workdir, `${name}.jsonl`);
  runSim(ctx, ['--script', recordingFile, '--iterations', String(iterations), '--trace', trace]);
  return fs.readFileSync(trace, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
}

// Where a clip of the frames in `states` starts: at the first frame of their last 20 s (the
// last frame shown as long as the pass before it), never before the game's first frame.
function clipStart(states) {
  const t = states.map((d) => d.t);
  const ends = 2 * t[t.length - 1] - t[t.length - 2];
  let from = states.findIndex((d) => d.InGame !== 0);
  check(from > 0, 'no game in the clip\'s frames');
  while (ends - t[from] > 20000) ++from;
  return from;
}

// The page's `clip` of the game in `recordingFile` is the simulator's to the byte, from `from`.
function sameClip(ctx, clip, recordingFile, from, name) {
  check(clip.from === from, `${name}: the clip starts at iteration ${clip.from}, not ${from}`);
  const gifFile = path.join(ctx.workdir, `${name}.gif`);
  runSim(ctx, [
    '--script', recordingFile, '--iterations', String(clip.iterations), '--gif', gifFile,
    '--gif-from', String(from), '--gif-scale', String(clip.scale)
  ]);
  if (!clip.gif.equals(fs.readFileSync(gifFile))) {
    fs.writeFileSync(`web-${ctx.engine.name}-${name}.gif`, clip.gif);
    throw new Failure(
        `${name}: the page's clip (${clip.gif.length} bytes, web-${ctx.engine.name}-${name}.gif)` +
        ` is not the simulator's (${fs.statSync(gifFile).size} bytes)`);
  }
}

// The menu's Save clip (its last item: Up from the first), then the menu closed by its first
// item (Resume or Back): the clip made.
async function menuClip(ctx, game, name) {
  const clip = await nextClip(game, async () => {
    await tap(game, 'Escape');
    await game.waitCanvas(FRAMES_WITHIN_MS, `${name}: the menu`, dark);
    await tap(game, 'ArrowUp');
    await tap(game, 'Enter');
  });
  const before = await game.iteration();
  await tap(game, 'ArrowDown');
  await tap(game, 'Enter');
  await game.settle(3, `${name}: the frames after the menu`);
  // The frame under the menu: its pump tells the watcher of it once the pause is over.
  const at = await game.evaluate((i) => vorlimbaTest.frames.find(([n]) => n > i)[0], before);
  check(
      await game.evaluate(() => document.activeElement.id) === 'game',
      `${name}: the menu's Save clip took the keys from the game`);
  // The page's recording up to now holds all that the clip's frames were made of.
  const recordingFile = path.join(ctx.workdir, `${name}.keys`);
  fs.writeFileSync(
      recordingFile, (await game.recording()).map((f) => f.join(' ')).join('\n') + '\n');
  return {clip, at, recordingFile};
}

// A paused game's clip from the menu: its last 20 s up to the frame the pause showed, never
// from before the game's start.
async function pausedClip(ctx, game, name) {
  const {clip, at, recordingFile} = await menuClip(ctx, game, name);
  check(clip.iterations === at + 1, `${name}: a clip of ${clip.iterations} frames, not 0..${at}`);
  const states = simulatorStates(ctx, recordingFile, clip.iterations, name);
  check(states[at].InGame !== 0, `${name}: the pause held no game`);
  const from = clipStart(states);
  sameClip(ctx, clip, recordingFile, from, name);
  return {clip, from, first: states.findIndex((d) => d.InGame !== 0)};
}

// A game played to its end: the page's link replays in the simulator to the trace of what the
// page delivered, its clip is the simulator's to the byte, and the game is kept. The menu's
// Save clip, in a pause and on the title after the game, makes the same clips.
async function checkAfterGame(ctx) {
  // With no key pressed, a game is lost in about 110 s of play: 14 s at eight times the pace.
  // No frame is compared here: the pictures are not kept.
  const game = await Game.open(ctx, {address: '?pace=8&pictures=none'});
  await game.startPlaying(() => game.holdKey('Enter'));
  // Paused at once, the clip starts with the game; paused after more than 20 s of play (by
  // the recording's clock, which gives a frame in play 50 ms however fast the page ran), it
  // is the last 20 s.
  const early = await pausedClip(ctx, game, 'paused-early');
  check(early.from === early.first, 'a clip early in the game does not start with it');
  await game.waitIteration(early.first + 440, 60000, '22 s of play');
  const late = await pausedClip(ctx, game, 'paused-late');
  check(late.from > late.first, 'a clip 22 s into the game starts with it');
  await waitFor(
      'the title after the game, with its link', 60000, () => shown(game, 'copylink'), 100);
  check(await shown(game, 'saveclip'), 'no Save clip after the game');
  const [href, address] = await game.evaluate(
      () => [document.getElementById('copylink').href, location.href.replace(/#.*$/, '')]);
  check(href.startsWith(address + '#run='), `the link ${href.slice(0, 80)} is not at ${address}`);
  // The link shows as the game ends; the run is kept a moment later.
  const run = await waitFor(
      'the game kept with its link', 30000,
      () => game.evaluate(async (link) => {
        const kept = await vorlimbaRuns.list();
        const last = kept[kept.length - 1];
        return last && link.endsWith('#run=' + last.compact) && last;
      }, href),
      100);

  const iterations = String(run.iterations);
  const linkFile = path.join(ctx.workdir, 'after-game.link');
  fs.writeFileSync(linkFile, href + '\n');
  const recordingFile = path.join(ctx.workdir, 'after-game.keys');
  fs.writeFileSync(
      recordingFile, (await game.recording()).map((f) => f.join(' ')).join('\n') + '\n');
  const traces = [linkFile, recordingFile].map((script) => {
    const trace = path.join(ctx.workdir, path.basename(script) + '.jsonl');
    runSim(ctx, ['--script', script, '--iterations', iterations, '--trace', trace]);
    return fs.readFileSync(trace, 'utf8');
  });
  check(traces[0] === traces[1], 'the link does not replay to the trace of the page\'s recording');
  const states = traces[1].trim().split('\n').map((l) => JSON.parse(l));
  const firstGame = states.findIndex((d) => d.InGame !== 0);
  check(
      firstGame > 0 && states[states.length - 1].InGame === 0 &&
          states[states.length - 2].InGame !== 0,
      'the linked run does not end on the first title frame after its game');

  // The buttons lie outside the playfield, and a click leaves the keys with the game.
  const field = await game.box('game');
  for (const id of ['copylink', 'saveclip']) {
    const b = await game.box(id);
    const apart = b.left >= field.left + field.width || b.left + b.width <= field.left ||
        b.top >= field.top + field.height || b.top + b.height <= field.top;
    check(apart && b.width > 0, `the ${id} button lies over the playfield`);
  }

  // Save clip: the simulator's clip of the game's last 20 seconds.
  const clip = await nextClip(game, () => clickButton(game, 'saveclip'));
  const from = clipStart(states);
  check(
      await game.evaluate(() => document.activeElement.id) === 'game',
      'Save clip took the keys from the game');
  check(clip.iterations === run.iterations, 'the clip is not of the game kept');
  sameClip(ctx, clip, recordingFile, from, 'after-game');
  // The menu on the title after the game: the same clip (at the factor the page has then).
  const {clip: again} = await menuClip(ctx, game, 'title-menu');
  check(
      again.iterations === clip.iterations && again.from === clip.from &&
          (again.scale !== clip.scale || again.gif.equals(clip.gif)),
      `the title menu's Save clip (${again.iterations} frames from ${again.from}) is not ` +
          'the after-game button\'s');
  sameClip(ctx, again, recordingFile, from, 'title-menu');
  await game.close();
  const link = href.length - address.length;
  return `a game of ${iterations} iterations: a link of ${link} characters after the address, ` +
      `a clip of ${clip.gif.length} bytes from iteration ${from} at x${clip.scale}; the menu's ` +
      `clips paused at ${early.clip.iterations - 1} (from ${early.from}) and ` +
      `${late.clip.iterations - 1} (from ${late.from}), and on the title at x${again.scale}, ` +
      'the simulator\'s';
}

// The kept runs: the last 50 and every game that reached the ending, kept through the page's
// storage layer; a store that fails is one notice, and the game goes on.
async function checkKeptRuns(ctx) {
  const game = await Game.open(ctx);
  const result = await game.evaluate(async () => {
    const before = await vorlimbaRuns.list();
    // Newer than any game played: 53 runs, the oldest three of them one that reached the
    // ending and two that did not.
    const base = Date.now() + 1e9;
    for (let i = 0; i < 53; ++i) {
      await vorlimbaRuns.keep({started: base + i, ending: i === 0, iterations: 1, compact: 'AQ'});
    }
    const after = await vorlimbaRuns.list();
    return {before, after: after.map((r) => [r.started - base, r.ending])};
  });
  const endings = result.before.filter((r) => r.ending).length;
  const kept = result.after.filter(([i]) => i >= 0).map(([i]) => i);
  const want = [0, ...Array.from({length: 50}, (_, k) => k + 3)];
  check(
      JSON.stringify(kept) === JSON.stringify(want),
      `kept of the 53 runs: ${kept.join(',')}, not 0 and 3..52`);
  check(
      result.after.length === want.length + endings,
      `${result.after.length} runs kept in all, not ${want.length} and ${endings} endings`);

  await game.close();

  // A browser whose storage refuses: one notice, once; the game goes on.
  const broken = await Game.open(ctx);
  const notices = await broken.evaluate(async () => {
    Object.defineProperty(window, 'indexedDB', {
      value: {
        open() { throw new DOMException('the disk is full', 'QuotaExceededError'); }
      }
    });
    const game = {compact: 'AQ', recording: '0 recording\n', first: 0, iterations: 1,
                  ending: false, started: 1};
    await vorlimbaRuns.gameEnded(game);
    const n = document.getElementById('notice');
    const first = !n.hidden && n.textContent;
    n.hidden = true;
    await vorlimbaRuns.gameEnded(game);
    return [first, !n.hidden];
  });
  check(/does not keep/.test(notices[0]), `the storage's failure told as ${notices[0]}`);
  check(!notices[1], 'a second failure of the storage was told again');
  await broken.settle(3, 'the title after the storage failed');
  await broken.close();
  return `${result.after.length} runs kept`;
}

const CHECKS = [
  ['page', checkPage],
  ['sharp', checkSharp],
  ['scenes', checkScenes],
  ['play', checkPlay],
  ['keys', checkKeys],
  ['focus', checkFocus],
  ['pause', checkPause],
  ['menu', checkMenu],
  ['touch', checkTouch],
  ['gamepad', checkGamepad],
  ['sound', checkSound],
  ['sound-rests', checkSoundRests],
  ['buttons', checkButtons],
  ['fullscreen', checkFullscreen],
  ['install', checkInstall],
  ['offline', checkOffline],
  ['offline-not-ready', checkOfflineNotReady],
  ['shared-run', checkSharedRun],
  ['bad-links', checkBadLinks],
  ['after-game', checkAfterGame],
  ['kept-runs', checkKeptRuns],
];

async function main() {
  const [name, siteDir, sim, ...only] = process.argv.slice(2);
  if (!ENGINES.includes(name) || !siteDir || !sim) {
    console.error(
        'usage: node page_test.mjs chromium|firefox|webkit SITE_DIR VORLIMBA_SIM ' +
        '[CHECK...]');
    return 2;
  }
  const workdir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlimba-web-test-'));
  const ctx = running;
  Object.assign(ctx, {sim, siteDir, workdir, tabs: [], errors: []});
  let failed = 0;
  try {
    ctx.site = await Site.start(siteDir, workdir);
    ctx.engine = makeEngine(name);
    await ctx.engine.start();
    console.log(`${name}: ${ctx.engine.version}`);
    for (const [check_, run] of CHECKS) {
      if (only.length && !only.includes(check_)) continue;
      // A browser that crashed (WebKitGTK's web process, once in a while on a busy machine)
      // takes its session with it: the check runs once more in a browser of its own, and the
      // checks after it get that browser. A check that fails with its browser alive, or twice,
      // fails.
      for (let attempt = 1;; ++attempt) {
        const started = Date.now();
        try {
          const note = await run(ctx);
          const again = attempt > 1 ? `run again after the browser was lost` : '';
          console.log(
              `ok ${check_} (${((Date.now() - started) / 1000).toFixed(1)} s)` +
              (note || again ? `: ${[note, again].filter(Boolean).join('; ')}` : ''));
          break;
        } catch (error) {
          const message = error instanceof Failure ? error.message : error.stack;
          for (const game of [...ctx.tabs])
            await game.close().catch(() => {});
          const lost = !(await ctx.engine.alive());
          if (lost) {
            ctx.tabs.length = 0;
            const errors = ctx.engine.consoleErrors;
            await ctx.engine.stop();
            console.log(`${name}: the browser was lost in ${check_} (${message.split('\n')[0]}); ` +
                        'starting it again');
            ctx.engine = makeEngine(name);
            ctx.engine.consoleErrors.push(...errors);
            await ctx.engine.start();
            if (attempt === 1) continue;
          }
          ++failed;
          console.log(`FAIL ${check_}: ${message}`);
          break;
        }
      }
    }
    // No check may leave an error on any page's console.
    const errors = [...ctx.errors, ...ctx.engine.consoleErrors];
    if (errors.length) {
      ++failed;
      console.log(`FAIL console: ${errors.join('\n  ')}`);
    } else {
      console.log('ok console: no errors');
    }
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name}: ${error instanceof Failure ? error.message : error.stack}`);
  } finally {
    if (ctx.engine) await ctx.engine.stop();
    if (ctx.site) await ctx.site.stop();
    fs.rmSync(workdir, {recursive: true, force: true});
  }
  return failed ? 1 : 0;
}

// Ended from outside (a test's timeout, Ctrl+C): the browser and the server end first.
let ending = null;
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15]]) {
  process.on(signal, async () => {
    if (ending) return;
    ending = Promise.all([
      running.engine && running.engine.stop().catch(() => {}), running.site && running.site.stop(),
      running.offline && running.offline.stop()
    ]);
    await ending;
    process.exit(128 + number);
  });
}
const running = {};
process.exitCode = await main();

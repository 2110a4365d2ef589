// The three browser engines the page is tested in, each from Debian and driven by a well-kept
// driver: Chromium over the DevTools protocol and Firefox over WebDriver BiDi by puppeteer-core,
// WebKit (WebKitGTK's MiniBrowser) by selenium-webdriver through WebKitWebDriver, under a
// private Xvfb. No browser is downloaded. Every engine runs with a fresh profile and HOME, and
// ends with its process group.
//
// An engine opens tabs; a tab answers the same calls in every engine. Where an engine's driver
// cannot do a thing, the call throws Unsupported, which the tests report as a skip of that
// check alone.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {Builder, Key} from 'selenium-webdriver';

export class Unsupported extends Error {}

// Bounds that tell a hang from a slow machine, not speed targets.
const START_WITHIN_MS = 60000;

function which(names) {
  for (const name of names) {
    for (const dir of (process.env.PATH || '/usr/bin').split(':')) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

function freshHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlimba-browser-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    PUPPETEER_SKIP_DOWNLOAD: '1'
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return {home, env};
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(what, ms, probe, interval = 50) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${ms / 1000} s`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

// --- Chromium and Firefox, by puppeteer-core ---------------------------------------------

// What puppeteer calls the keys the page reads, by their physical code. Firefox's WebDriver
// BiDi knows the keypad's Enter only by its WebDriver key value.
const PUPPETEER_KEYS = {
  chromium: {
    Enter: 'Enter',
    NumpadEnter: 'NumpadEnter',
    Space: 'Space',
    ArrowLeft: 'ArrowLeft',
    ArrowRight: 'ArrowRight',
    ArrowDown: 'ArrowDown',
    ArrowUp: 'ArrowUp',
    PageDown: 'PageDown',
    KeyM: 'KeyM',
    KeyP: 'KeyP',
    Escape: 'Escape',
    Pause: 'Pause',
    F1: 'F1',
  },
  firefox: {
    Enter: 'Enter',
    NumpadEnter: '\uE007',
    Space: ' ',
    ArrowLeft: 'ArrowLeft',
    ArrowRight: 'ArrowRight',
    ArrowDown: 'ArrowDown',
    ArrowUp: 'ArrowUp',
    PageDown: 'PageDown',
    KeyM: 'm',
    KeyP: 'p',
    Escape: 'Escape',
    Pause: 'Pause',
    F1: 'F1',
  },
};

class PuppeteerEngine {
  constructor(name) {
    this.name = name;
    this.consoleErrors = [];
  }

  async start() {
    const {home, env} = freshHome();
    this.home = home;
    const options = {
      headless: true,
      env,
      userDataDir: path.join(home, 'profile'),
      protocolTimeout: 60000,
      timeout: START_WITHIN_MS
    };
    if (this.name === 'chromium') {
      const executable = which(['chromium', 'chromium-browser']);
      if (!executable) throw new Error('no Chromium found (scripts/setup installs chromium)');
      const args = [
        '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--mute-audio', '--disable-dev-shm-usage',
        '--password-store=basic'
      ];
      // Chromium's sandbox refuses to start as root, and only then is it given up.
      if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
      Object.assign(options, {browser: 'chrome', executablePath: executable, args});
    } else {
      const executable = which(['firefox-esr', 'firefox']);
      if (!executable) throw new Error('no Firefox found (scripts/setup installs firefox-esr)');
      Object.assign(options, {
        browser: 'firefox',
        executablePath: executable,
        extraPrefsFirefox: {'media.autoplay.default': 0}
      });
    }
    this.browser = await puppeteer.launch(options);
    this.version = await this.browser.version();
  }

  // A new tab of width x height CSS pixels (`scale` device pixels each), showing nothing yet.
  async newTab({width = 800, height = 600, scale = 1, touch = false} = {}) {
    const page = await this.browser.newPage();
    const tab = new PuppeteerTab(this, page);
    page.on('console', (message) => {
      if (message.type() === 'error') {
        this.consoleErrors.push(`${this.name}: console: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => {
      this.consoleErrors.push(`${this.name}: page error: ${error.message || error}`);
    });
    await tab.setSize(width, height, scale, touch);
    return tab;
  }

  // Another tab in front of the others: the ones behind lose the focus and are hidden.
  async otherTabInFront() {
    const other = await this.browser.newPage();
    await other.bringToFront();
    return other;
  }

  // Whether the browser still answers (a crashed one takes its session with it).
  async alive() { return this.browser.connected; }

  async stop() {
    if (this.browser) {
      const process_ = this.browser.process();
      try {
        await Promise.race([this.browser.close(), new Promise((r) => setTimeout(r, 10000))]);
      } finally {
        if (process_ && process_.exitCode === null) process_.kill('SIGKILL');
      }
    }
    if (this.home) fs.rmSync(this.home, {recursive: true, force: true});
  }
}

class PuppeteerTab {
  constructor(engine, page) {
    this.engine = engine;
    this.page = page;
    this.touches = new Map();
  }

  async goto(url) { await this.page.goto(url, {waitUntil: 'load', timeout: START_WITHIN_MS}); }

  // Runs `source` in every document the tab loads from now on, before the page's own scripts.
  async beforeScripts(source) { await this.page.evaluateOnNewDocument(source); }

  // The value of fn(...args) in the page (a promise is awaited).
  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }

  async key(code, down) {
    const key = PUPPETEER_KEYS[this.engine.name][code];
    if (down) {
      await this.page.keyboard.down(key);
    } else {
      await this.page.keyboard.up(key);
    }
  }

  async click(x, y) { await this.page.mouse.click(x, y); }

  async setSize(width, height, scale = 1, touch = false) {
    try {
      await this.page.setViewport({width, height, deviceScaleFactor: scale, hasTouch: touch});
    } catch (error) {
      if (/not supported|unsupported/i.test(String(error))) {
        throw new Unsupported(`${this.engine.name} cannot emulate this screen: ${error.message}`);
      }
      throw error;
    }
  }

  // Touch points by id: start (x, y), end.
  async touchStart(id, x, y) {
    try {
      this.touches.set(id, await this.page.touchscreen.touchStart(x, y));
    } catch (error) {
      throw new Unsupported(`${this.engine.name}'s driver fakes no touch: ${error.message}`);
    }
  }

  async touchEnd(id) {
    const handle = this.touches.get(id);
    this.touches.delete(id);
    await handle.end();
  }

  async screenshot() { return Buffer.from(await this.page.screenshot({type: 'png'})); }

  // A DevTools protocol command: Chromium's own, which neither other engine speaks.
  async devtools(method, params = {}) {
    if (this.engine.name !== 'chromium')
      throw new Unsupported(`${this.engine.name} has no DevTools protocol`);
    if (!this.session) this.session = await this.page.createCDPSession();
    return this.session.send(method, params);
  }

  async bringToFront() { await this.page.bringToFront(); }

  async close() { await this.page.close(); }
}

// --- WebKit, by selenium-webdriver through WebKitWebDriver ---------------------------------

const WEBDRIVER_KEYS = {
  Enter: Key.RETURN,
  NumpadEnter: Key.ENTER,
  Space: Key.SPACE,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
  ArrowDown: Key.ARROW_DOWN,
  ArrowUp: Key.ARROW_UP,
  PageDown: Key.PAGE_DOWN,
  KeyM: 'm',
  KeyP: 'p',
  Escape: Key.ESCAPE,
  Pause: Key.PAUSE,
  F1: Key.F1,
};
const MINIBROWSER =
    ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/webkit2gtk-4.1/MiniBrowser'];

class WebKitEngine {
  constructor() {
    this.name = 'webkit';
    this.consoleErrors = [];  // WebDriver has no console: the page's watcher reports errors
    this.children = [];
  }

  spawnGroup(command, args, env) {
    const child = spawn(command, args, {env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
    child.stdout.on('data', () => {});
    child.stderr.on('data', () => {});
    this.children.push(child);
    return child;
  }

  async start() {
    const driver = which(['WebKitWebDriver']);
    const browser = MINIBROWSER.find((p) => fs.existsSync(p));
    if (!driver || !browser) {
      throw new Error(
          'no WebKitWebDriver or MiniBrowser (scripts/setup installs ' +
          'webkit2gtk-driver)');
    }
    const xvfb = which(['Xvfb']);
    if (!xvfb) throw new Error('no Xvfb (scripts/setup installs xvfb)');
    const {home, env} = freshHome();
    this.home = home;
    // A private X server, its display number chosen by itself and written on a pipe.
    const server = spawn(
        xvfb, ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
        {detached: true, stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
    this.children.push(server);
    let text = '';
    const display = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('Xvfb did not start')), START_WITHIN_MS);
      server.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) {
          clearTimeout(timer);
          resolve(text.trim());
        }
      });
      server.on('exit', () => reject(new Error('Xvfb ended at once')));
    });
    env.DISPLAY = `:${display}`;
    // WebKit's processes find no accessibility bus here, and must not wait for one.
    Object.assign(env, {NO_AT_BRIDGE: '1', XDG_RUNTIME_DIR: home});
    // A window manager gives the browser's window the keyboard's focus, as on a desktop
    // (without one, X leaves the focus wherever the pointer happens to be).
    const manager = which(['openbox']);
    if (!manager) throw new Error('no openbox (scripts/setup installs it)');
    this.spawnGroup(manager, ['--sm-disable'], env);
    const port = await freePort();
    this.spawnGroup(driver, [`--port=${port}`], env);
    const capabilities = {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: browser, args: ['--automation']}
    };
    this.driver = await waitFor('WebKitWebDriver', START_WITHIN_MS, async () => {
      try {
        return await new Builder()
            .usingServer(`http://127.0.0.1:${port}`)
            .withCapabilities(capabilities)
            .build();
      } catch (error) {
        if (/ECONNREFUSED/.test(String(error))) return null;
        throw error;
      }
    }, 100);
    this.version = `WebKitGTK ${(await this.driver.getCapabilities()).get('browserVersion')}`;
    this.homeWindow = await this.driver.getWindowHandle();
    this.current = this.homeWindow;
  }

  async newTab({width = 800, height = 600, scale = 1, touch = false} = {}) {
    if (scale !== 1) throw new Unsupported('WebKitWebDriver cannot change the pixel density');
    if (touch) throw new Unsupported('WebKitWebDriver cannot fake a touch screen');
    // One tab at a time, in the session's first window, which has the focus (closing a
    // session's last window would end it).
    await this.driver.switchTo().window(this.homeWindow);
    this.current = this.homeWindow;
    const tab = new WebKitTab(this, this.homeWindow);
    await tab.setSize(width, height);
    return tab;
  }

  async otherTabInFront() {
    await this.driver.switchTo().window(this.homeWindow);
    await this.driver.switchTo().newWindow('window');
    const handle = await this.driver.getWindowHandle();
    this.current = handle;
    return {
      close: async () => {
        this.current = handle;
        await this.driver.switchTo().window(handle);
        await this.driver.close();
      }
    };
  }

  async alive() {
    try {
      await this.driver.getWindowHandle();
      return true;
    } catch {
      return false;
    }
  }

  async stop() {
    try {
      if (this.driver) {
        await Promise.race([this.driver.quit(), new Promise((r) => setTimeout(r, 10000))]);
      }
    } catch {
      // the processes are ended below in any case
    } finally {
      for (const child of this.children.reverse()) {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {
          // already gone
        }
      }
      if (this.home) fs.rmSync(this.home, {recursive: true, force: true});
    }
  }
}

class WebKitTab {
  constructor(engine, handle) {
    this.engine = engine;
    this.driver = engine.driver;
    this.handle = handle;
  }

  async use() {
    if (this.engine.current !== this.handle) {
      await this.driver.switchTo().window(this.handle);
      this.engine.current = this.handle;
    }
  }

  async goto(url) {
    await this.use();
    await this.driver.get(url);
  }

  async beforeScripts() {
    throw new Unsupported('WebDriver runs no script before the page\'s own');
  }

  async evaluate(fn, ...args) {
    await this.use();
    return this.driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args);
  }

  async key(code, down) {
    await this.use();
    const actions = this.driver.actions({async: true});
    const key = WEBDRIVER_KEYS[code];
    await (down ? actions.keyDown(key) : actions.keyUp(key)).perform();
  }

  async click(x, y) {
    await this.use();
    // Pointer actions are relative to the viewport's top left corner.
    await this.driver.actions({async: true})
        .move({x: Math.round(x), y: Math.round(y)})
        .click()
        .perform();
  }

  // WebDriver sizes the outer window: it is set again until the page has the size asked for.
  async setSize(width, height, scale = 1) {
    if (scale !== 1) throw new Unsupported('WebKitWebDriver cannot change the pixel density');
    await this.use();
    // The window's frame and toolbar, as last measured.
    const chrome = this.engine.chrome || {width: 0, height: 0};
    let outer = {width: width + chrome.width, height: height + chrome.height};
    for (let i = 0; i < 4; ++i) {
      try {
        await this.driver.manage().window().setRect(outer);
      } catch (error) {
        if (error.name !== 'InvalidArgumentError') throw error;
        break;
      }
      // The page hears of its new size a moment later.
      let inner = null;
      const deadline = Date.now() + 2000;
      while (Date.now() < deadline) {
        inner = await this.evaluate(() => [innerWidth, innerHeight]);
        if (inner[0] === width && inner[1] === height) {
          this.engine.chrome = {width: outer.width - width, height: outer.height - height};
          return;
        }
        await new Promise((r) => setTimeout(r, 50));
      }
      outer = {width: outer.width + width - inner[0], height: outer.height + height - inner[1]};
    }
    const inner = await this.evaluate(() => [innerWidth, innerHeight]);
    throw new Unsupported(
        `MiniBrowser's window would not show a ${width} x ${height} page ` +
        `(it shows ${inner[0]} x ${inner[1]})`);
  }

  async touchStart() { throw new Unsupported('WebKitWebDriver fakes no touch'); }

  async devtools() { throw new Unsupported('webkit has no DevTools protocol'); }

  async screenshot() {
    await this.use();
    return Buffer.from(await this.driver.takeScreenshot(), 'base64');
  }

  async bringToFront() {
    await this.driver.switchTo().window(this.handle);
    this.engine.current = this.handle;
  }

  async close() {
    await this.use();
    await this.driver.get('about:blank');
  }
}

export function engine(name) {
  if (name === 'chromium' || name === 'firefox') return new PuppeteerEngine(name);
  if (name === 'webkit') return new WebKitEngine();
  throw new Error(`no engine '${name}'`);
}

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// What the browser tests and the benchmark share: the page served from a
// folder on 127.0.0.1, the system's Chromium or Firefox ESR started headless
// through Playwright (Chromium over the DevTools protocol, Firefox over
// WebDriver BiDi), keys sent to the page, the canvas read back, and the
// headless program's pictures of the same keys.
'use strict';
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {chromium, firefox} = require('playwright-core');
const {PNG} = require('pngjs');

const WIDTH = 720;
const HEIGHT = 400;

// The page's files, as any static host would give them; `requests` counts
// what it was asked for. Closed, it answers nothing more. `cacheControl`:
// what the host tells the browser's HTTP cache (null: nothing, which leaves
// the browser to guess). `use` serves another folder from then on, as a
// host that a new build was copied to.
function serve(folder, {cacheControl = 'no-store'} = {}) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.webmanifest': 'application/manifest+json'};
  let requests = 0;
  let served = folder;
  const server = http.createServer((request, response) => {
    ++requests;
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    const file = path.join(served, name);
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      // Validators, as static hosts give them, and a 304 when they match.
      const tag = `"${crypto.createHash('sha1').update(data).digest('hex')}"`;
      const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'ETag': tag, 'Last-Modified': fs.statSync(file).mtime.toUTCString()};
      if (cacheControl) headers['Cache-Control'] = cacheControl;
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      let closed = null;
      resolve({url: `http://127.0.0.1:${server.address().port}/`,
               get requests() {
                 return requests;
               },
               use: (other) => {
                 served = other;
               },
               close: () => {
                 closed = closed || new Promise((done) => {
                   server.close(() => done());
                   server.closeAllConnections();
                 });
                 return closed;
               }});
    });
  });
}

// The first program of that name on PATH.
function onPath(program, pkg) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', program);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch (e) {
      // not here
    }
  }
  throw new Error(`no ${program} on PATH (the Debian package ${pkg})`);
}

const BROWSERS = ['chromium', 'firefox'];

// Commands of WebDriver BiDi that Playwright sends to set up every browser,
// context and page (keep the bodies of responses, deny downloads, the
// screen's size and orientation), and the one behind setOffline, which
// Firefox ESR 140, the one in Debian 12 without its security updates, answers
// with "unknown command"; Playwright would give up. No test reads a body,
// downloads or looks at the screen's size; offline there is the host gone
// alone. So those refusals are taken as a yes, on the WebSocket Playwright
// speaks BiDi over; a Firefox that knows the commands does them as before.
const LATER_BIDI = new Set(['network.addDataCollector', 'browser.setDownloadBehavior',
                            'emulation.setScreenOrientationOverride',
                            'emulation.setScreenSettingsOverride', 'emulation.setNetworkConditions']);
function acceptLaterBidi() {
  const WebSocket = require('playwright-core/lib/utilsBundle').ws;
  if (WebSocket.prototype.vantrelLaterBidi) return;
  const {send, emit} = WebSocket.prototype;
  WebSocket.prototype.vantrelLaterBidi = true;
  WebSocket.prototype.send = function(data, ...rest) {
    const method = typeof data === 'string' && /"method":"([\w.]+)"/.exec(data);
    if (method && LATER_BIDI.has(method[1])) {
      (this.vantrelLater ||= new Set()).add(JSON.parse(data).id);
    }
    return send.call(this, data, ...rest);
  };
  WebSocket.prototype.emit = function(event, data, ...rest) {
    if (event === 'message' && this.vantrelLater && this.vantrelLater.size) {
      let reply = null;
      try {
        reply = JSON.parse(data.toString());
      } catch (e) {
        // not ours to judge
      }
      if (reply && this.vantrelLater.delete(reply.id) && reply.type === 'error' &&
          reply.error === 'unknown command') {
        data = Buffer.from(JSON.stringify({type: 'success', id: reply.id, result: {}}));
      }
    }
    return emit.call(this, event, data, ...rest);
  };
}

// A fresh profile each time, headless. Chromium: Playwright adds
// --no-sandbox itself when the sandbox is off, which it has to be for root.
// Firefox: the system's ESR, driven over WebDriver BiDi (Playwright's
// "moz-" channels), which needs no browser build of Playwright's own.
async function launch(kind = 'chromium') {
  if (kind === 'firefox') {
    acceptLaterBidi();
    return firefox.launch({
      channel: 'moz-firefox',
      executablePath: onPath('firefox-esr', 'firefox-esr'),
      headless: true,
      timeout: 30000,
    });
  }
  if (kind !== 'chromium') throw new Error(`no browser "${kind}": one of ${BROWSERS.join(', ')}`);
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: onPath('chromium', 'chromium'),
    headless: true,
    chromiumSandbox: !root,
    timeout: 30000,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
}

// Chromium started here and reached over the DevTools protocol, its pages
// without Playwright's emulation of focus, which keeps every page visible:
// here a page in a tab behind another one is hidden, as in a reader's
// browser.
async function launchWithTabs() {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel3-chromium-'));
  const child = childProcess.spawn(onPath('chromium', 'chromium'), [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic', ...(root ? ['--no-sandbox'] : []),
    `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank'],
    {stdio: ['ignore', 'ignore', 'pipe']});
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const gone = async () => {
    child.kill();
    await ended;
    // Its helpers may write to the profile a little after it has gone.
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  };
  try {
    const endpoint = await new Promise((resolve, reject) => {
      let said = '';
      const timer = setTimeout(() => reject(new Error(`chromium did not listen: ${said}`)), 30000);
      child.stderr.on('data', (chunk) => {
        said += chunk;
        const m = said.match(/DevTools listening on (ws:\S+)/);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
      child.once('exit', (code) => reject(new Error(`chromium ended with ${code}: ${said}`)));
    });
    const browser = await chromium.connectOverCDP(endpoint, {noDefaults: true});
    const context = browser.contexts()[0];
    // Ended by the protocol, so that it puts its profile away before it goes.
    const end = async () => {
      const session = await browser.newBrowserCDPSession();
      await session.send('Browser.close').catch(() => {});
    };
    return {context, page: context.pages()[0],
            close: async () => {
              await end().catch(() => {});
              await Promise.race([ended, sleep(10000)]);
              await gone();
            }};
  } catch (e) {
    await gone();
    throw e;
  }
}

// One page of the show, by default in a window large enough for the screen
// at 1:1; `device` gives Playwright's context options of another (a phone).
// The keys go through `session`: in Chromium a DevTools session of the
// page, in Firefox the page's own keyboard (see keyEvent).
async function openShow(browser, url, device = {viewport: {width: 1000, height: 700}}) {
  const page = await browser.newPage(device);
  page.setDefaultTimeout(20000);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await page.goto(url, {waitUntil: 'load'});
  const session = browser.browserType().name() === 'chromium'
      ? await page.context().newCDPSession(page)
      : {keyboard: page.keyboard, mouse: page.mouse};
  return {page, session, problems};
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// DevTools key definitions of the keys the tests use.
const KEYS = {
  Space: {code: 'Space', key: ' ', keyCode: 32, text: ' '},
  Enter: {code: 'Enter', key: 'Enter', keyCode: 13, text: '\r'},
  Escape: {code: 'Escape', key: 'Escape', keyCode: 27},
  PageDown: {code: 'PageDown', key: 'PageDown', keyCode: 34},
  PageUp: {code: 'PageUp', key: 'PageUp', keyCode: 33},
  End: {code: 'End', key: 'End', keyCode: 35},
  Home: {code: 'Home', key: 'Home', keyCode: 36},
  ArrowDown: {code: 'ArrowDown', key: 'ArrowDown', keyCode: 40},
  ArrowUp: {code: 'ArrowUp', key: 'ArrowUp', keyCode: 38},
  Tab: {code: 'Tab', key: 'Tab', keyCode: 9},
  ArrowLeft: {code: 'ArrowLeft', key: 'ArrowLeft', keyCode: 37},
  KeyD: {code: 'KeyD', key: 'd', keyCode: 68},
  KeyR: {code: 'KeyR', key: 'r', keyCode: 82},
  KeyW: {code: 'KeyW', key: 'w', keyCode: 87},
  F5: {code: 'F5', key: 'F5', keyCode: 116},
  F11: {code: 'F11', key: 'F11', keyCode: 122},
  ControlLeft: {code: 'ControlLeft', key: 'Control', keyCode: 17},
  AltLeft: {code: 'AltLeft', key: 'Alt', keyCode: 18},
  MetaLeft: {code: 'MetaLeft', key: 'Meta', keyCode: 91},
};
// The protocol's bits for the modifiers held.
const MODIFIERS = {Alt: 1, Ctrl: 2, Meta: 4, Shift: 8};

// In Chromium a key event of the DevTools protocol, with its own time if
// more.timestamp gives one. In Firefox an action of WebDriver BiDi, which
// takes the time it is sent; a keyDown of a key held is the browser's repeat,
// and the modifiers are those held down by earlier actions.
async function keyEvent(session, type, name, more = {}) {
  const k = KEYS[name];
  if (session.keyboard) {
    await (type === 'keyUp' ? session.keyboard.up(k.key) : session.keyboard.down(k.key));
    return;
  }
  const event = {type, code: k.code, key: k.key, windowsVirtualKeyCode: k.keyCode,
                 nativeVirtualKeyCode: k.keyCode, ...more};
  if (type === 'keyDown' && k.text) event.text = k.text;
  await session.send('Input.dispatchKeyEvent', event);
}

// Down, held for ms, up. The events carry their own times, ms apart, as a
// keyboard's do; the wait starts as the press is sent, not when the browser
// has answered it, so that both events take the same way. Without the wait,
// both go at once (Chromium: Firefox's actions take the times they are sent
// at, so there the two go one after the other).
async function tap(session, name, ms = 80, wait = true) {
  if (session.keyboard) {
    const start = performance.now();
    await keyEvent(session, 'keyDown', name);
    if (wait) await sleep(ms - (performance.now() - start));
    await keyEvent(session, 'keyUp', name);
    return;
  }
  const at = (performance.timeOrigin + performance.now()) / 1000;
  const down = keyEvent(session, 'keyDown', name, {timestamp: at});
  if (wait) await sleep(ms);
  const up = keyEvent(session, 'keyUp', name, {timestamp: at + ms / 1000});
  await Promise.all([down, up]);
}

// A finger on the screen: the DevTools protocol's touch events at CSS
// pixels, each with its own time (ms from `at`, the time of the first).
const now = () => (performance.timeOrigin + performance.now()) / 1000;
function touchEvent(session, type, x, y, at) {
  return session.send('Input.dispatchTouchEvent',
                      {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}], timestamp: at});
}

// Down for ms, then up, where it went down.
async function touchTap(session, x, y, ms = 80) {
  const at = now();
  const down = touchEvent(session, 'touchStart', x, y, at);
  await sleep(ms);
  await Promise.all([down, touchEvent(session, 'touchEnd', x, y, at + ms / 1000)]);
}

// Down at (x, y), then `steps` moves of dy CSS pixels each, stepMs apart,
// and up stepMs after the last. The events' times are stepMs apart
// whenever the browser takes them; their times, as the page saw them.
async function drag(session, x, y, dy, steps, stepMs) {
  const at = now();
  const sent = [touchEvent(session, 'touchStart', x, y, at)];
  for (let i = 1; i <= steps; ++i) {
    await sleep(stepMs);
    sent.push(touchEvent(session, 'touchMove', x, y + dy * i, at + (i * stepMs) / 1000));
  }
  await sleep(stepMs);
  sent.push(touchEvent(session, 'touchEnd', x, y + dy * steps, at + ((steps + 1) * stepMs) / 1000));
  await Promise.all(sent);
}

// Fingers along paths: `frames` is a list of [ms from the start, points],
// points the fingers on the screen then ([x, y] each, CSS pixels, by
// finger; none: all up). A finger more is a touchStart, one less a
// touchEnd, else a touchMove; each event sent at its time and carrying it.
async function touchPath(session, frames) {
  const at = now();
  const start = performance.now();
  const sent = [];
  let before = 0;
  for (const [ms, points] of frames) {
    const wait = ms - (performance.now() - start);
    if (wait > 0) await sleep(wait);
    const type = points.length > before ? 'touchStart' : points.length < before ? 'touchEnd' : 'touchMove';
    before = points.length;
    sent.push(session.send('Input.dispatchTouchEvent', {
      type, timestamp: at + ms / 1000,
      touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 1, radiusY: 1, force: 1}))}));
  }
  await Promise.all(sent);
}

// One finger from (x, y) through the offsets of `stops` ([ms, dx, dy],
// in a straight line between them), a move each 16 ms, then up: at rest
// for restMs before it lifts, or at once as it moves (0).
function fingerLine(x, y, stops, restMs = 150) {
  const frames = [[0, [[x, y]]]];
  for (let i = 1; i < stops.length; ++i) {
    const [t0, x0, y0] = stops[i - 1];
    const [t1, x1, y1] = stops[i];
    for (let t = t0 + 16; t < t1 + 16; t += 16) {
      const f = Math.min((t - t0) / (t1 - t0), 1);
      frames.push([Math.min(t, t1), [[x + x0 + (x1 - x0) * f, y + y0 + (y1 - y0) * f]]]);
    }
  }
  frames.push([frames[frames.length - 1][0] + (restMs || 1), []]);
  return frames;
}

// A notch of the wheel is deltaY 100 in Chromium; a trackpad gives less.
// Firefox: WebDriver BiDi's wheel action, in CSS pixels as well.
async function wheel(session, x, y, deltaY) {
  if (session.mouse) {
    await session.mouse.move(x, y);
    await session.mouse.wheel(0, deltaY);
    return;
  }
  await session.send('Input.dispatchMouseEvent', {type: 'mouseWheel', x, y, deltaX: 0, deltaY});
}

function state(page) {
  return page.evaluate(() => Object.assign({now: performance.now()}, vantrel.state));
}

// Waits until nothing was drawn for stillMs, and no key came in; fails
// after timeoutMs.
async function settle(page, stillMs = 600, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const quiet = await page.evaluate(() => {
      const s = vantrel.state;
      return s.draws > 0 ? performance.now() - Math.max(s.lastDrawAt, s.lastKeyAt) : 0;
    });
    if (quiet >= stillMs) return;
    if (Date.now() > end) throw new Error(`the screen did not settle within ${timeoutMs} ms`);
    await sleep(Math.min(100, stillMs - quiet + 10));
  }
}

async function waitFor(page, predicate, what, timeoutMs = 15000, arg = null) {
  try {
    await page.waitForFunction(predicate, arg, {timeout: timeoutMs, polling: 50});
  } catch (e) {
    throw new Error(`${what} did not happen within ${timeoutMs} ms`);
  }
}

// The canvas's dots as RGBA, and the number of the frame they show.
async function canvas(page) {
  const got = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return {width: c.width, height: c.height, frame: vantrel.state.frame, dots: btoa(s)};
  });
  return {width: got.width, height: got.height, frame: got.frame,
          dots: Buffer.from(got.dots, 'base64')};
}

function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return {width: png.width, height: png.height, dots: png.data};
}

function writePng(picture, file) {
  const png = new PNG({width: picture.width, height: picture.height});
  picture.dots.copy(png.data);
  fs.writeFileSync(file, PNG.sync.write(png));
}

// Where a failing case leaves what it saw: VANTREL_BROWSER_ARTIFACTS, if set.
function keep(picture, name) {
  const dir = process.env.VANTREL_BROWSER_ARTIFACTS;
  if (!dir) return '';
  fs.mkdirSync(dir, {recursive: true});
  const file = path.join(dir, name);
  writePng(picture, file);
  return ` (${file})`;
}

// How many dots differ, and where the first one is.
function compare(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return {differing: -1, note: `${a.width}x${a.height} against ${b.width}x${b.height}`};
  }
  let differing = 0;
  let first = '';
  for (let i = 0; i < a.width * a.height; ++i) {
    const o = i * 4;
    if (a.dots[o] !== b.dots[o] || a.dots[o + 1] !== b.dots[o + 1] ||
        a.dots[o + 2] !== b.dots[o + 2] || a.dots[o + 3] !== b.dots[o + 3]) {
      if (!differing) first = `first at (${i % a.width}, ${Math.floor(i / a.width)})`;
      ++differing;
    }
  }
  return {differing, note: first};
}

// The headless program's picture of one frame of a key script. The run has
// to end the show (exit status 0) for its frames to count.
function headlessPicture(program, script, frame, file) {
  const run = childProcess.spawnSync(
    program, ['--headless', '--keys', script, '--frame', String(frame), '--png', file],
    {timeout: 60000, encoding: 'utf8'});
  if (run.error) throw run.error;
  if (run.status !== 0) {
    throw new Error(`headless run of "${script}" ended with ${run.status} ${run.signal || ''}: ` +
                    run.stderr);
  }
  return readPng(file);
}

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel3-web-'));
}

function removeScratch(dir) {
  fs.rmSync(dir, {recursive: true, force: true});
}

// CPU time of the browser's renderer processes over ms, as the browser
// counts it: all of them, so the page's own is at most this.
async function rendererCpu(browser, ms) {
  const session = await browser.newBrowserCDPSession();
  const sum = async () => {
    const {processInfo} = await session.send('SystemInfo.getProcessInfo');
    return processInfo.filter((p) => p.type === 'renderer').reduce((t, p) => t + p.cpuTime, 0);
  };
  const start = Date.now();
  const before = await sum();
  await sleep(ms);
  const seconds = (await sum()) - before;
  const wall = Date.now() - start;
  await session.detach();
  return {seconds, wall, percent: (seconds * 1000 * 100) / wall};
}

// What the browser's accessibility tree holds, as a screen reader gets it:
// the text of the live region (aria-live) and all of the page's text, each
// node's text on a line. In Chromium the browser's own tree (DevTools);
// in Firefox Playwright's snapshot of it, from the page's roles and names.
async function accessibleText(page, session) {
  if (session.keyboard) {
    return {live: await page.locator('[aria-live]').ariaSnapshot(),
            all: await page.locator('body').ariaSnapshot()};
  }
  const {nodes} = await session.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  // Nodes left out of the tree (the document's own elements) still hold
  // what is in it.
  const text = (node) => {
    if (!node) return [];
    if (!node.ignored && node.role.value === 'StaticText') return [node.name ? node.name.value : ''];
    return (node.childIds || []).flatMap((id) => text(byId.get(id)));
  };
  const live = nodes.find((n) => !n.ignored && (n.properties || []).some(
      (p) => p.name === 'live' && p.value.value === 'polite'));
  return {live: live ? text(live).join('\n') : '', all: text(nodes[0]).join('\n')};
}

function pageSize(folder) {
  return fs.readdirSync(folder).reduce((sum, name) => sum + fs.statSync(path.join(folder, name)).size, 0);
}

module.exports = {WIDTH, HEIGHT, BROWSERS, MODIFIERS, serve, launch, launchWithTabs, openShow, sleep, keyEvent, tap,
                  touchTap, drag, touchPath, fingerLine, wheel, state, settle,
                  waitFor, canvas, readPng, compare, writePng, keep, headlessPicture, scratch, removeScratch,
                  rendererCpu, accessibleText, pageSize};

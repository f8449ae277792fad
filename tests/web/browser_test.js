// The page in the system's Chromium or Firefox ESR, headless, against the
// headless program's pictures of the same keys. One case a run:
//   node browser_test.js CASE PAGE_FOLDER PROGRAM [chromium|firefox]
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const url = require('url');
const {PNG} = require('pngjs');
const d = require('./page_driver');

// The keys the page gets, as the headless key script that gives the same
// screens: the title; document 1 a page down; on through document 2 to
// document 3, at its end; the end picture.
const SCRIPT = 'at 60 tap Space at 250 tap PgDn at 320 tap Esc at 450 tap Esc ' +
               'at 700 tap End at 780 tap Esc';
const FRAME = {title: 55, document1: 245, document1PgDn: 300, document2: 440, document3End: 760};
// Document 1 at its end, and on to the end of the show.
const END_SCRIPT = 'at 60 tap Space at 250 tap End at 330 tap Esc at 450 tap Esc at 700 tap Esc';
const FRAME_END = {document1End: 320};
// A phone held upright, and sideways: touch, no keyboard.
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true,
               hasTouch: true};
const PHONE_SIDEWAYS = {...PHONE, viewport: {width: 844, height: 390}};
const DEVICES = {touch: PHONE, drag: PHONE, flick: PHONE, pinch: PHONE, controls: PHONE};
const FRAME_NS = 1e12 / 70086;

// The message may be a function, to make (and keep pictures for) only when
// the check fails.
function check(condition, message) {
  if (!condition) throw new Error(typeof message === 'function' ? message() : message);
}

async function expectScreen(page, reference, what) {
  const shown = await d.canvas(page);
  const diff = d.compare(shown, reference);
  if (diff.differing !== 0) {
    const file = what.replace(/\W+/g, '-');
    throw new Error(`${what}: the canvas (frame ${shown.frame}) differs from the headless ` +
                    `picture in ${diff.differing} dots, ${diff.note}` +
                    d.keep(shown, `${file}-canvas.png`) + d.keep(reference, `${file}-headless.png`));
  }
  return shown;
}

// Rows of text (16 dots high) of the canvas.
function textRows(picture, first, count) {
  const rows = [];
  const bytes = picture.width * 16 * 4;
  for (let r = first; r < first + count; ++r) rows.push(picture.dots.subarray(r * bytes, (r + 1) * bytes));
  return rows;
}

// Every shift s (rows the text moved up) under which the document's window
// (screen rows 1 to 20) after is the one before moved by s.
function shifts(before, after, most) {
  const a = textRows(before, 0, 20);
  const b = textRows(after, 0, 20);
  const found = [];
  for (let s = 0; s <= most; ++s) {
    let same = true;
    for (let r = 0; r + s < 20 && same; ++r) same = Buffer.compare(b[r], a[r + s]) === 0;
    if (same) found.push(s);
  }
  return found;
}

async function keyEventPair(session, key) {
  await d.keyEvent(session, 'keyDown', key);
  await d.keyEvent(session, 'keyUp', key);
}

// How many rows the key strokes of `keys` (the page's events, down and up
// in turn) move a document: as many as the frames each was down for, give
// or take the frame it went down in. The PC holds a key from when the page
// took the press for as long as the events' own times say, or until the
// page took the release if that came later.
function rowsFor(keys) {
  let low = 0;
  let high = 0;
  for (let i = 0; i + 1 < keys.length; i += 2) {
    const held = Math.max(keys[i + 1].time - keys[i].time, keys[i + 1].seen - keys[i].seen);
    low += Math.floor((held * 1e6) / FRAME_NS);
    high += Math.ceil((held * 1e6) / FRAME_NS) + 1;
  }
  return {low, high};
}

// The key events the page passed on while `act` ran, and the canvas before
// and after, once it settled; in `text` the keys alone, without what
// fingers wanted.
async function around(page, act) {
  const before = await d.canvas(page);
  const told = (await d.state(page)).keys.length;
  await act();
  await d.settle(page);
  const after = await d.canvas(page);
  const keys = (await d.state(page)).keys.slice(told);
  return {before, after, keys, text: keys.filter((k) => k.code !== 'touch')
      .map((k) => `${k.down ? 'down' : 'up'} ${k.code}`).join(', ')};
}

// Rows the text moved: up (positive) or down (negative); null for neither.
function moved(before, after, most = 15) {
  const up = shifts(before, after, most);
  const down = shifts(after, before, most);
  if (up.length === 1 && (down.length === 0 || up[0] === 0)) return up[0];
  if (down.length === 1 && up.length === 0) return -down[0];
  return null;
}

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

// Document 3, the longest, row by row as the headless program shows it: a
// picture of its window at the top and after each PgDn, to its end.
const DOCUMENT3_ROWS = 134;
function documentStrip(program, work) {
  const pages = Math.ceil((DOCUMENT3_ROWS - 20) / 20);
  let script = 'at 60 tap Space at 250 tap Esc at 400 tap Esc';
  for (let k = 1; k <= pages; ++k) script += ` at ${760 + 60 * (k - 1)} tap PgDn`;
  script += ` at ${760 + 60 * pages} tap Esc`;
  const strip = [];
  for (let k = 0; k <= pages; ++k) {
    const frame = k === 0 ? 750 : 760 + 60 * (k - 1) + 40;
    const picture = d.headlessPicture(program, script, frame, path.join(work, `document3-${k}.png`));
    const top = Math.min(20 * k, DOCUMENT3_ROWS - 20);
    textRows(picture, 0, 20).forEach((row, i) => { strip[top + i] = row; });
  }
  return strip;
}

// The document's row at the top of the window on the canvas, by the
// strip; null for none.
function topRow(strip, picture) {
  const rows = textRows(picture, 0, 20);
  const found = [];
  for (let o = 0; o + 20 <= strip.length; ++o) {
    if (rows.every((row, i) => Buffer.compare(row, strip[o + i]) === 0)) found.push(o);
  }
  return found.length === 1 ? found[0] : null;
}

// A row of text on the screen, in CSS px, as large as it shows.
function rowHeight(page) {
  return page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height * 16 / 400);
}

// Document 3 on a phone, by a tap at the title and the pad's "next" twice.
async function toDocument3(page, session) {
  await d.settle(page);
  const [x, y] = await centre(page, '#screen');
  await d.touchTap(session, x, y);
  await d.settle(page);
  for (let i = 0; i < 2; ++i) {
    await d.touchTap(session, ...(await centre(page, '#pad [data-code="Escape"]')));
    await d.settle(page);
  }
  return [x, y];
}

// Chromium's own touch scrolling slows a flick down at this rate: a
// scrollable box flicked at 0.5 to 3 CSS px/ms coasts as under a steady
// deceleration of 2060 to 2350 px/s².
const SLOWING = 2100 / 1e6;  // CSS px/ms²

// The page's network gone (Chromium: the DevTools protocol's emulation;
// Firefox: WebDriver BiDi's).
async function offline(page, session, kind) {
  if (kind === 'firefox') {
    await page.context().setOffline(true);
  } else {
    await session.send('Network.enable');
    await session.send('Network.emulateNetworkConditions',
                       {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  }
}

// A build of the page made from the one built here with a byte or so
// changed in each file, the marks of `copy` (one letter): its folder and the
// name stamp.py gave it.
function copyOf(work, copy) {
  const unstamped = process.env.VANTREL_WEB_UNSTAMPED;
  const from = path.join(work, `unstamped-${copy}`);
  const folder = path.join(work, `page-${copy}`);
  fs.mkdirSync(from);
  for (const name of fs.readdirSync(unstamped)) {
    let data = fs.readFileSync(path.join(unstamped, name));
    if (name.endsWith('.html')) {
      data = Buffer.from(data.toString().replace('<head>', `<head>\n<!-- vantrel-copy-${copy} -->`));
    } else if (name.endsWith('.js')) {
      data = Buffer.concat([data, Buffer.from(`\nvar vantrelCopy = '${copy}';  // vantrel-copy-${copy}\n`)]);
    } else if (name.endsWith('.wasm')) {
      // A custom section "copy" at the end, of one byte.
      data = Buffer.concat([data, Buffer.from([0, 6, 4, ...Buffer.from('copy'), copy.charCodeAt(0)])]);
    } else {
      data = Buffer.from(data.toString().replace('{', `{"vantrel_copy": "vantrel-copy-${copy}",`));
    }
    fs.writeFileSync(path.join(from, name), data);
  }
  const run = childProcess.spawnSync('python3', [process.env.VANTREL_WEB_STAMP, from, folder],
                                     {encoding: 'utf8'});
  check(run.status === 0, `stamp.py ended with ${run.status}: ${run.stderr}`);
  const build = fs.readFileSync(path.join(folder, 'index.html'), 'utf8')
      .match(/<meta name="vantrel3-build" content="(\w+)">/)[1];
  return {copy, folder, build};
}

// The page runs `want` and nothing else, and its service worker keeps that
// build's files and no other's.
async function runs(page, want, what) {
  await d.waitFor(page, () => vantrel.state.draws > 0 || vantrel.state.stopped !== '', `${what}: a picture`);
  const got = await page.evaluate(() => ({
    build: vantrel.state.build, stopped: vantrel.state.stopped, copy: window.vantrelCopy,
    page: (document.head.innerHTML.match(/<!-- vantrel-copy-(\w) -->/) || [])[1],
    build_of_page: document.querySelector('meta[name="vantrel3-build"]').content,
    wasm: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname +
                                                                 new URL(e.name).search)
        .filter((n) => n.startsWith('/vantrel3.wasm')),
  }));
  const expected = {build: want.build, stopped: '', copy: want.copy, page: want.copy,
                    build_of_page: want.build, wasm: [`/vantrel3.wasm?v=${want.build}`]};
  check(JSON.stringify(got) === JSON.stringify(expected),
        `${what}: the page runs ${JSON.stringify(got)}, not ${JSON.stringify(expected)}`);
  // The worker of this build, once it has taken over, with its files.
  const workerOf = (build) => page.evaluate(async (b) => {
    const names = (await caches.keys()).filter((n) => n.startsWith('vantrel3-'));
    return navigator.serviceWorker.controller !== null && names.length === 1 && names[0] === `vantrel3-${b}`;
  }, build);
  for (let tries = 0; !(await workerOf(want.build)); ++tries) {
    check(tries < 150, `${what}: no worker of build ${want.build} alone within 15 s`);
    await d.sleep(100);
  }
  const kept = await page.evaluate(async () => {
    const cache = await caches.open((await caches.keys()).find((n) => n.startsWith('vantrel3-')));
    const files = {};
    for (const request of await cache.keys()) {
      const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());
      const name = new URL(request.url).pathname;
      files[name] = name.endsWith('.wasm') ? String.fromCharCode(bytes[bytes.length - 1])
          : (new TextDecoder().decode(bytes).match(/vantrel-copy-(\w)/) || ['', '?'])[1];
    }
    return files;
  });
  const stray = Object.entries(kept).filter(([, copy]) => copy !== want.copy);
  check(Object.keys(kept).length >= 6 && stray.length === 0,
        `${what}: the worker keeps ${JSON.stringify(kept)}`);
}

async function onward(page, session, key) {
  await d.tap(session, key);
  await d.settle(page);
}

const cases = {
  // The title after its fade-in, as the headless program draws it. On the
  // way, the frames of the fade were each shown at most once and in order.
  // How fast they came depends on the host: that is a figure of
  // tests/bench/web/web-figures.sh, not a check here.
  async title({page, work, program}) {
    await d.settle(page);
    await expectScreen(page, d.headlessPicture(program, SCRIPT, FRAME.title,
                                               path.join(work, 'title.png')), 'title');
    const log = (await d.state(page)).drawLog;
    for (let i = 1; i < log.length; ++i) {
      check(log[i][0] > log[i - 1][0], `frame ${log[i][0]} drawn after frame ${log[i - 1][0]}`);
    }
    const [[f0, t0], [f1, t1]] = [log[0], log[log.length - 1]];
    console.log(`fades: frames ${f0} to ${f1} in ${(t1 - t0).toFixed(0)} ms`);
    check(log.length >= 2, `the fade-in drew ${log.length} frames`);
  },

  // Keys down and up through the show: the screens after them are the
  // headless program's of the same keys, to the end picture with its
  // farewell and blinking cursor, and the page offers to read it again.
  async keys({page, session, work, program}) {
    const picture = (frame, name) => d.headlessPicture(program, SCRIPT, frame, path.join(work, name));
    await d.settle(page);
    await onward(page, session, 'Space');
    await onward(page, session, 'PageDown');
    await expectScreen(page, picture(FRAME.document1PgDn, 'document1.png'), 'document 1 after PgDn');
    await onward(page, session, 'Escape');
    await onward(page, session, 'Escape');
    await onward(page, session, 'End');
    await expectScreen(page, picture(FRAME.document3End, 'document3.png'), 'document 3 after End');
    await d.tap(session, 'Escape');
    await d.waitFor(page, () => vantrel.state.returned, 'the return of the program');
    // Frames 2000 and 2008 are long after the return: one with the cursor
    // lit, one without (8 frames each).
    const lit = picture(2000, 'end-lit.png');
    const dark = picture(2008, 'end-dark.png');
    check(d.compare(lit, dark).differing > 0, 'the headless end pictures do not blink');
    const seen = new Set();
    for (let tries = 0; tries < 40 && seen.size < 2; ++tries) {
      const shown = await d.canvas(page);
      const cursorLit = (shown.frame & 8) === 0;
      const diff = d.compare(shown, cursorLit ? lit : dark);
      check(diff.differing === 0,
            `the end screen (frame ${shown.frame}, cursor ${cursorLit ? 'lit' : 'dark'}) differs ` +
            `from the headless picture in ${diff.differing} dots, ${diff.note}`);
      seen.add(cursorLit);
      await d.sleep(37);
    }
    check(seen.size === 2, 'the cursor at the end did not blink');
    check(await page.isVisible('#again'), 'no "read it again" at the end');
    await Promise.all([page.waitForEvent('load'), page.click('#again')]);
    await d.waitFor(page, () => window.vantrel && vantrel.state.draws > 0 && !vantrel.state.returned,
                    'the show starting again');
  },

  // A short tap of Down scrolls a few rows: as many as the frames it was
  // down for, give or take the frame it went down in. The PC holds the key
  // from when the page took the press for as long as the events' own times
  // say, or until the page took the release if that came later.
  async tap({page, session, kind}) {
    await d.settle(page);
    await onward(page, session, 'Space');
    const tapDown = async (send) => {
      const {before, after, keys} = await around(page, send);
      check(keys.length === 2 && keys[0].down && !keys[1].down,
            `the page saw ${JSON.stringify(keys)} for one tap`);
      const held = Math.max(keys[1].time - keys[0].time, keys[1].seen - keys[0].seen);
      const moved = shifts(before, after, 12);
      check(moved.length === 1, () => `the document moved by one of ${JSON.stringify(moved)} rows` +
            d.keep(before, 'tap-before.png') + d.keep(after, 'tap-after.png'));
      const frames = (held * 1e6) / FRAME_NS;
      check(moved[0] >= Math.floor(frames) && moved[0] <= Math.ceil(frames) + 1,
            `a tap of ${held.toFixed(1)} ms (${frames.toFixed(2)} frames) moved ${moved[0]} rows`);
      return {rows: moved[0], held, text: `${moved[0]} rows for ${held.toFixed(1)} ms`};
    };
    // Down and up 50 ms apart by their times, handed over at once, as a busy
    // browser may: the PC still holds the key for 50 ms. (Only Chromium's
    // protocol gives events times of their own.)
    let together = null;
    if (kind === 'chromium') {
      together = await tapDown(() => d.tap(session, 'ArrowDown', 50, false));
      check(together.held < 51 && together.rows >= 3 && together.rows <= 5,
            `a 50 ms tap handed over at once: ${together.text}`);
    }
    // Down, 50 ms, up. A busy machine may hand the page the release late,
    // and the PC then holds the key longer; such a tap is not the one this
    // is about, and another is made. Past four frames (57.1 ms) a sixth row
    // is a frame's due, and no longer the tap's 3 to 5.
    const results = [];
    for (let attempt = 0; attempt < 5; ++attempt) {
      const t = await tapDown(() => d.tap(session, 'ArrowDown', 50));
      results.push(t.text);
      if (t.held >= 49 && t.held <= (4 * FRAME_NS) / 1e6) {
        check(t.rows >= 3 && t.rows <= 5, `a 50 ms tap moved ${t.rows} rows`);
        console.log(`tap: ${together ? `at once ${together.text}; ` : ''}${results.join(', ')}`);
        return;
      }
    }
    throw new Error(`no tap was held for 49 to 57 ms: ${results.join(', ')}`);
  },

  // The page around the screen: the keys' focus on the canvas from the
  // start, kept by clicks on the hint and the buttons, given back by a click
  // anywhere around; whole multiples of the VGA's dots, or 4:3 to fit.
  async page({page, session}) {
    const look = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      const box = c.getBoundingClientRect();
      return {focused: document.activeElement === c, width: box.width, height: box.height,
              hint: document.querySelector('#hint span').textContent, draws: vantrel.state.draws};
    });
    await d.settle(page);
    let now = await look();
    check(now.focused, 'the canvas does not have the keys at load');
    check(!(await page.isVisible('#pad')), 'the keys for a finger show where there is none');
    check(now.width === 720 && now.height === 400, `1:1 in 1000x700 is ${now.width}x${now.height}`);
    await page.setViewportSize({width: 1600, height: 1000});
    await d.waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width > 720,
                    'a larger screen in a larger window', 5000).catch(() => {});
    now = await look();
    check(now.width === 1440 && now.height === 800, `2:1 in 1600x1000 is ${now.width}x${now.height}`);
    await page.click('#fit');
    now = await look();
    check(now.focused, 'the toggle took the keys');
    check(Math.abs(now.width / now.height - 4 / 3) < 0.01 && now.height > 900,
          `fitted at 4:3 the screen is ${now.width}x${now.height}`);
    await page.click('#fit');
    now = await look();
    check(now.width === 1440 && now.height === 800, `back to 2:1 it is ${now.width}x${now.height}`);

    await page.click('#hint span');
    check((await look()).focused, 'a click on the hint took the keys');
    await keyEventPair(session, 'Tab');
    now = await look();
    check(!now.focused && /click/i.test(now.hint), `with the keys elsewhere the hint says "${now.hint}"`);
    await page.mouse.click(5, 5);
    now = await look();
    check(now.focused, 'a click beside the screen did not give it the keys');
    // The keys reach the show: on from the title.
    const before = now.draws;
    await onward(page, session, 'Space');
    check((await look()).draws > before + 20, 'Space at the title did not start the fade');
    // The browser's repeats of a held key are not keys: the PC's keyboard
    // repeats by itself.
    const told = (await d.state(page)).keys.length;
    await d.keyEvent(session, 'keyDown', 'ArrowDown');
    for (let i = 0; i < 5; ++i) await d.keyEvent(session, 'keyDown', 'ArrowDown', {autoRepeat: true});
    await d.keyEvent(session, 'keyUp', 'ArrowDown');
    const keys = (await d.state(page)).keys.slice(told).map((k) => `${k.down ? 'down' : 'up'} ${k.code}`);
    check(keys.join(', ') === 'down ArrowDown, up ArrowDown', `a held key gave ${keys.join(', ')}`);
    check(/Up Down: scroll while held/.test((await look()).hint) && !/a row/.test((await look()).hint),
          `with the keys the hint says "${(await look()).hint}"`);

    // The focus on the page's body, as the browser's find bar leaves it:
    // the keys still reach the show, and the hint says so.
    await page.evaluate(() => document.activeElement.blur());
    now = await look();
    check(await page.evaluate(() => document.activeElement === document.body), 'the focus is not on the body');
    check(/scroll while held/.test(now.hint), `with the focus on the body the hint says "${now.hint}"`);
    let r = await around(page, () => d.tap(session, 'ArrowDown', 50));
    check(r.text === 'down ArrowDown, up ArrowDown' && moved(r.before, r.after) > 0,
          `Down with the focus on the body gave ${r.text || 'no keys'} and moved ${moved(r.before, r.after)} rows`);
    // On a button of the page's own, the keys are the button's.
    await page.focus('#fit');
    now = await look();
    check(/click/i.test(now.hint), `with a button focused the hint says "${now.hint}"`);
    r = await around(page, () => d.tap(session, 'ArrowDown', 50));
    check(r.keys.length === 0 && moved(r.before, r.after) === 0, `Down on the button gave ${r.text}`);
  },

  // The controls on a phone: every one a finger's size (44 by 44 CSS px
  // or more), and at the end picture, which takes no key, no pad: only
  // what does something there.
  async controls({page, session}) {
    const controls = () => page.evaluate(() => Array.from(document.querySelectorAll('button'))
        .filter((b) => b.getClientRects().length > 0 && !b.hidden)
        .map((b) => {
          const box = b.getBoundingClientRect();
          return {name: b.textContent, width: box.width, height: box.height};
        }));
    const small = (list) => list.filter((c) => c.width < 44 || c.height < 44)
        .map((c) => `${c.name} ${c.width}x${c.height}`);
    await d.settle(page);
    let shown = await controls();
    check(shown.length === 6 && small(shown).length === 0,
          `at the title: ${JSON.stringify(shown)}, small: ${small(shown).join(', ')}`);
    const screenBefore = (await page.locator('#screen').boundingBox()).height;
    const next = async () => {
      await d.touchTap(session, ...(await centre(page, '#pad [data-code="Escape"]')));
      await d.settle(page);
    };
    await d.touchTap(session, ...(await centre(page, '#screen')));
    await d.settle(page);
    for (let i = 0; i < 2; ++i) await next();
    await d.touchTap(session, ...(await centre(page, '#pad [data-code="Escape"]')));
    await d.waitFor(page, () => vantrel.state.returned, 'the return of the program');
    shown = await controls();
    const names = shown.map((c) => c.name).sort().join(', ');
    check(names === '4:3, read it again' && small(shown).length === 0,
          `at the end: ${JSON.stringify(shown)}`);
    check(!(await page.isVisible('#pad')), 'the pad at the end picture');
    const screenAfter = (await page.locator('#screen').boundingBox()).height;
    check(screenAfter >= screenBefore, `the screen at the end is ${screenAfter} px high, before ${screenBefore}`);
  },

  // A phone: touch and no keyboard. A tap at the title starts the show,
  // and in a document is no key it takes; each key of the pad does what its
  // key does.
  async touch({page, session, work, program}) {
    const picture = (script, frame, name) => d.headlessPicture(program, script, frame, path.join(work, name));
    const firstPage = picture(SCRIPT, FRAME.document1, 'document1.png');
    await d.settle(page);
    const [x, y] = await centre(page, '#screen');
    await d.touchTap(session, x, y);
    await d.settle(page);
    await expectScreen(page, firstPage, 'document 1 after a tap at the title');
    let r = await around(page, () => d.touchTap(session, x, y));
    check(r.text === 'down Space, up Space' && d.compare(r.before, r.after).differing === 0,
          `a tap in a document gave ${r.text} and changed ${d.compare(r.before, r.after).differing} dots`);

    const pad = [['End', picture(END_SCRIPT, FRAME_END.document1End, 'document1-end.png'), 'document 1 at its end'],
                 ['Home', firstPage, 'document 1 at its start'],
                 ['PageDown', picture(SCRIPT, FRAME.document1PgDn, 'document1-pgdn.png'), 'document 1 a page on'],
                 ['PageUp', firstPage, 'document 1 a page back'],
                 ['Escape', picture(SCRIPT, FRAME.document2, 'document2.png'), 'document 2']];
    for (const [code, reference, what] of pad) {
      const button = `#pad [data-code="${code}"]`;
      r = await around(page, async () => d.touchTap(session, ...(await centre(page, button))));
      check(r.text === `down ${code}, up ${code}`, `the pad's ${code} gave ${r.text}`);
      await expectScreen(page, reference, `${what}, by the pad's ${code}`);
    }
  },

  // A finger moves the text with it: the rows are its travel over a row's
  // height on the screen, to the nearest, whatever its speed, up or down and turning on the
  // way; the PC holds Down (or Up) for them, one hold for as long as the
  // text trails the finger. Real finger paths, a move each 16 ms, at rest
  // before they lift. Each from the top of document 3, or its end.
  async drag({page, session, work, program}) {
    const strip = documentStrip(program, work);
    const [x, y] = await toDocument3(page, session);
    const row = await rowHeight(page);
    const drags = [
      {what: '300 px up in 300 ms', stops: [[0, 0, 0], [300, 0, -300]], holds: 1},
      {what: '43 px up in 0.5 s', stops: [[0, 0, 0], [500, 0, -43]]},
      {what: '9 px up', stops: [[0, 0, 0], [100, 0, -9]]},
      {what: '150 px up in 1.5 s', stops: [[0, 0, 0], [1500, 0, -150]]},
      {what: '87 px down in 1 s', stops: [[0, 0, 0], [1000, 0, 87]], from: 'End'},
      {what: 'up 200 px, then down 100', stops: [[0, 0, 0], [400, 0, -200], [800, 0, -100]], turns: true},
      {what: 'down 130 px, then up 60', stops: [[0, 0, 0], [400, 0, 130], [700, 0, 70]], from: 'End',
       turns: true},
      {what: '40 px up and 60 across', stops: [[0, 0, 0], [400, 60, -40]]},
    ];
    const seen = [];
    for (const {what, stops, holds, from = 'Home', turns} of drags) {
      // One hold for a finger faster than the text: the page takes the
      // moves at the display's refreshes, and the first two may come two
      // refreshes apart, when the text has caught up with the first's rows,
      // so a second hold may follow at once. A busy machine may hand a move
      // over so late that the text caught up later on; another is made.
      for (let attempt = 0; ; ++attempt) {
        await d.touchTap(session, ...(await centre(page, `#pad [data-code="${from}"]`)));
        await d.settle(page);
        const held = (await d.state(page)).holds.length;
        const r = await around(page, () => d.touchPath(session, d.fingerLine(x, y + (from === 'End' ? -150 : 150), stops)));
        const [before, after] = [topRow(strip, r.before), topRow(strip, r.after)];
        check(before !== null && after !== null, () => `${what}: the window is no part of document 3` +
              d.keep(r.before, 'drag-before.png') + d.keep(r.after, 'drag-after.png'));
        const rows = after - before;
        const want = -stops[stops.length - 1][2] / row;
        const pcHolds = (await d.state(page)).holds.slice(held);
        const seenAt = r.keys.filter((k) => k.code === 'touch' && !k.down).map((k) => k.seen);
        const late = Math.max(...seenAt.slice(1).map((t, i) => t - seenAt[i]));
        seen.push(`${what}: ${rows} rows (${want.toFixed(1)}), ${pcHolds.length} holds`);
        // The row nearest the finger: the PC moves exactly the rows it was
        // given.
        check(rows === Math.round(want), `${what} moved the text ${rows} rows, not ${want.toFixed(1)}`);
        check(!r.keys.some((k) => k.code === 'Space'), `${what} was taken for a tap: ${r.text}`);
        const signs = pcHolds.map(([sign]) => sign);
        if (turns) {
          check(signs[0] === Math.sign(-stops[1][2]) && signs[signs.length - 1] === -signs[0],
                `${what}: the PC held ${JSON.stringify(signs)}`);
        } else {
          check(signs.every((sign) => sign === Math.sign(want)), `${what}: the PC held ${JSON.stringify(signs)}`);
        }
        if (!holds) break;
        if (late <= 60) {
          const again = pcHolds.slice(1).map(([, frame]) => frame - pcHolds[0][1]);
          check(again.length <= holds && again.every((f) => f <= 4),
                `${what}: the PC held the key from frames ${pcHolds.map((h) => h[1])}`);
          break;
        }
        check(attempt < 4, `${what}: no drag of five had its moves within 60 ms of one another`);
        seen.push(`a move ${late.toFixed(0)} ms after the last: again`);
      }
    }
    console.log(`drags, a row ${row.toFixed(2)} CSS px: ${seen.join('; ')}`);
  },

  // A finger lifted as it moves: the text coasts on, slowing down as the
  // browser's own touch scrolling does, and stops where the next touch
  // comes, which is no tap.
  async flick({page, session, work, program}) {
    const strip = documentStrip(program, work);
    const [x, y] = await toDocument3(page, session);
    const row = await rowHeight(page);
    // 60 px in 500 ms, then 100 px in 100 ms, lifted at 1 px/ms.
    const line = d.fingerLine(x, y + 150, [[0, 0, 0], [500, 0, -60], [600, 0, -160]], 0);
    // Over 160 px, and on for 1²/(2 SLOWING) px.
    const coast = 1 / (2 * SLOWING);
    let r = await around(page, () => d.touchPath(session, line));
    const s = await d.state(page);
    check(s.flicks.length === 1 && Math.abs(s.flicks[0][1] + 1) < 0.1,
          `the flick at 1 px/ms: ${JSON.stringify(s.flicks)}`);
    const [lift, speed] = s.flicks[0];
    const rows = topRow(strip, r.after) - topRow(strip, r.before);
    const want = (160 + coast) / row;
    check(Math.abs(rows - want) <= 1.5, `a flick moved ${rows} rows, not ${want.toFixed(1)}`);
    // Each row the finger wanted on the way, when it wanted it: the
    // finger's 160 px and the coast, v t - SLOWING t² / 2.
    const wanted = r.keys.filter((k) => k.code === 'touch' && k.time >= lift);
    check(wanted.length >= 10, `the coast wanted ${wanted.length} rows`);
    const end = Math.abs(speed) / SLOWING;
    for (const k of wanted) {
      const t = Math.min(k.time - lift, end);
      const at = (160 + Math.abs(speed) * t - (SLOWING * t * t) / 2) / row;
      check(Math.abs(k.finger - at) <= 1.5, `${t.toFixed(0)} ms into the coast the text was to be ` +
            `${k.finger} rows on, not ${at.toFixed(1)}`);
    }
    const last = wanted[wanted.length - 1].time - lift;
    console.log(`flick: ${rows} rows (${want.toFixed(1)}), the last row wanted ${last.toFixed(0)} ms ` +
                `after the lift (the coast ${end.toFixed(0)} ms)`);

    // Again, and a touch 150 ms after the lift: the text, trailing the
    // finger, stops within a few frames of the one on show then, well short
    // of where the coast was going.
    await d.touchTap(session, ...(await centre(page, '#pad [data-code="Home"]')));
    await d.settle(page);
    await page.evaluate(() => {
      window.touchedAt = [];
      window.addEventListener('pointerdown', () => touchedAt.push(vantrel.state.frame), true);
    });
    const held = (await d.state(page)).holds.length;
    const fast = d.fingerLine(x, y + 150, [[0, 0, 0], [200, 0, -200]], 0);
    const touchAt = fast[fast.length - 1][0] + 150;
    r = await around(page, () => d.touchPath(session, [...fast, [touchAt, [[x, y]]], [touchAt + 80, []]]));
    const stopped = topRow(strip, r.after) - topRow(strip, r.before);
    const holds = (await d.state(page)).holds.slice(held);
    const [shown] = (await page.evaluate(() => touchedAt)).slice(1);
    // One hold from the first row, but for the text catching up with the
    // first move's rows (see drag): the rows by the frame on show, give or
    // take those.
    const then = shown - holds[0][1] + 1;
    check(holds.every(([, frame]) => frame - holds[0][1] <= 4) && stopped >= then - 3 &&
          stopped <= then + 3 && stopped < (200 + coast) / row - 5,
          `touched 150 ms into the coast the text went ${stopped} rows; the PC held Down from frame ` +
          `${holds.map((h) => h[1])}, ${then} rows by the frame on show at the touch (${shown}); ` +
          `the whole coast is ${((200 + coast) / row).toFixed(1)}`);
    console.log(`flick stopped: ${stopped} rows, ${then} on show at the touch`);
    check(!r.keys.some((k) => k.code === 'Space'), `the touch that stopped the coast was a tap: ${r.text}`);
  },

  // Two fingers on the screen or around it zoom the screen, not the page,
  // up to a row as tall as body text, and pan it; one finger still
  // scrolls, row for row as it shows; a double tap fits it again. Held
  // upright, the page says sideways is larger.
  async pinch({page, session, work, program}) {
    const strip = documentStrip(program, work);
    const [x, y] = await toDocument3(page, session);
    const look = () => page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const turn = document.getElementById('turn');
      return {left: box.left, top: box.top, width: box.width, row: box.height * 16 / 400,
              scale: visualViewport.scale, turn: !turn.hidden && turn.getClientRects().length > 0,
              turnText: turn.textContent};
    });
    const fit = await look();
    check(fit.turn && /sideways/.test(fit.turnText), 'upright, no word on turning the phone');
    // Headless Chromium zooms no page for the protocol's touches: what says
    // it never would is the touch-action of every point around the screen.
    const zooms = await page.evaluate(() => {
      const box = document.getElementById('area').getBoundingClientRect();
      const free = [];
      for (let y = box.top + 2; y < box.bottom; y += 40) {
        for (let x = box.left + 2; x < box.right; x += 40) {
          let e = document.elementFromPoint(x, y);
          let none = false;
          for (; e && !none; e = e.parentElement) none = getComputedStyle(e).touchAction === 'none';
          if (!none) free.push([x, y]);
        }
      }
      return free;
    });
    check(zooms.length === 0, `the page zooms where a pinch starts at ${JSON.stringify(zooms.slice(0, 5))}`);
    // Two fingers 40 px apart to 120 px: three times, as far as a row of
    // 16 px; in steps of 16 ms.
    const pinchAt = (cx, cy, from, to, ms = 300) => {
      const frames = [[0, [[cx, cy - from / 2]]], [16, [[cx, cy - from / 2], [cx, cy + from / 2]]]];
      for (let t = 32; t <= ms; t += 16) {
        const apart = from + ((to - from) * (t - 16)) / (ms - 16);
        frames.push([t, [[cx, cy - apart / 2], [cx, cy + apart / 2]]]);
      }
      frames.push([ms + 16, [[cx, cy - to / 2]]], [ms + 32, []]);
      return frames;
    };
    const zoomed = [
      {what: 'on the screen', at: [x, y], from: 40, to: 120, row: 16},
      {what: 'in the black under it', at: [x, fit.top + fit.width * 400 / 720 + 100], from: 40, to: 60,
       row: fit.row * 1.5},
    ];
    for (const {what, at, from, to, row} of zoomed) {
      await d.touchPath(session, pinchAt(...at, from, to));
      await d.sleep(100);
      const now = await look();
      check(Math.abs(now.row - row) < 0.2 && now.scale === 1,
            `a pinch ${what} from ${from} to ${to} px: a row ${now.row.toFixed(2)} px, not ${row.toFixed(2)}; ` +
            `the page zoomed ${now.scale}`);
      check(!now.turn, `zoomed, the word on turning the phone stays`);
      // A double tap fits it again.
      await d.touchTap(session, x, y, 40);
      await d.sleep(60);
      await d.touchTap(session, x, y, 40);
      await d.sleep(100);
      const back = await look();
      check(back.row === fit.row && back.left === fit.left && back.top === fit.top,
            `a double tap left the screen at ${JSON.stringify(back)}, not ${JSON.stringify(fit)}`);
    }
    // Zoomed in, two fingers pan it: 60 px right, then 1000 px left, as far
    // as its right edge.
    await d.touchPath(session, pinchAt(x, y, 40, 120));
    const zoomedIn = await look();
    const pan = (dx) => {
      const frames = [[0, [[x, y - 40]]], [16, [[x, y - 40], [x, y + 40]]]];
      for (let t = 32, i = 1; i <= 10; t += 16, ++i) {
        frames.push([t, [[x + (dx * i) / 10, y - 40], [x + (dx * i) / 10, y + 40]]]);
      }
      frames.push([200, [[x + dx, y - 40]]], [216, []]);
      return frames;
    };
    await d.touchPath(session, pan(60));
    const panned = await look();
    const width = await page.evaluate(() => innerWidth);
    check(Math.abs(panned.left - Math.min(zoomedIn.left + 60, 0)) < 1,
          `two fingers 60 px right took the screen from ${zoomedIn.left} to ${panned.left}`);
    await d.touchPath(session, pan(-1000));
    const edge = await look();
    check(Math.abs(edge.left + edge.width - width) < 1,
          `panned far left the screen's right edge is at ${edge.left + edge.width}, not ${width}`);
    // One finger, zoomed in: the rows are its travel over a row as it
    // shows now.
    const r = await around(page, () => d.touchPath(session, d.fingerLine(x, y + 100, [[0, 0, 0], [400, 0, -160]])));
    const rows = topRow(strip, r.after) - topRow(strip, r.before);
    check(Math.abs(rows - 160 / edge.row) <= 1, `zoomed in, 160 px moved the text ${rows} rows, not ` +
          `${(160 / edge.row).toFixed(1)}`);
    check((await look()).scale === 1, 'the page zoomed');
    console.log(`pinch: a row ${fit.row.toFixed(2)} px, zoomed ${edge.row.toFixed(2)} px; 160 px up ` +
                `zoomed in: ${rows} rows`);
  },

  // The wheel in a document: a notch's 50 px, or a trackpad's deltas
  // adding up to them, is Down or Up for three frames, three rows; deltas
  // short of a row wait for the next, until the wheel turns the other way.
  // In turn on one page, from a fresh one.
  async wheel({page, session}) {
    await d.settle(page);
    await onward(page, session, 'Space');
    const [x, y] = await centre(page, '#screen');
    const times = (n, dy) => Array(n).fill(dy);
    const cases = [['100 px at once, on a fresh page', [100], 6],
                   ['a notch down', [50], 3],
                   ['two notches at once', [50, 50], 6, true],
                   ['a notch up', [-50], -3],
                   ['4 px 13 times', times(13, 4), 3],
                   ['4 px 12 times, with the 2 px left over', times(12, 4), 3],
                   ['8 px', [8], 0],
                   ['9 px more', [9], 1],
                   ['16 px down', [16], 0],
                   ['17 px up, what was left down dropped', [-17], -1]];
    for (const [what, deltas, rows, atOnce] of cases) {
      const r = await around(page, async () => {
        if (atOnce) return Promise.all(deltas.map((dy) => d.wheel(session, x, y, dy)));
        for (const dy of deltas) await d.wheel(session, x, y, dy);
      });
      const got = moved(r.before, r.after);
      check(got === rows, () => `${what}: ${r.text || 'no keys'}, moved ${got} rows, not ${rows}` +
            d.keep(r.before, 'wheel-before.png') + d.keep(r.after, 'wheel-after.png'));
    }
  },

  // The browser's keys stay the browser's: none is the reader's "any key"
  // at the title, none reaches the PC, and the browser acts on those that
  // headless Chromium acts on. Each in a page of its own. Firefox does not
  // act on keys that WebDriver makes, which never reach its own shortcuts:
  // there each is one the page has to leave alone.
  async shortcuts({browser, url, kind}) {
    const chords = [['Alt', 'ArrowLeft', 'back'], ['Ctrl', 'KeyR', 'reload'], [null, 'F5', 'reload'],
                    ['Ctrl', 'KeyW', 'close'], ['Alt', 'KeyD', 'stay'], ['Meta', 'KeyR', 'stay'],
                    [null, 'F11', 'stay'], [null, 'Tab', 'stay'], ['Ctrl', null, 'stay']];
    for (const [modifier, key, acted] of chords) {
      const then = kind === 'chromium' ? acted : 'stay';
      const what = [modifier, key].filter(Boolean).join('+');
      const {page, session, problems} = await d.openShow(browser, url);
      await d.settle(page);
      await page.evaluate(() => {
        window.kept = [];
        for (const type of ['keydown', 'keyup']) {
          window.addEventListener(type, (e) => e.defaultPrevented && kept.push(`${type} ${e.code}`));
        }
      });
      const before = (await d.state(page)).draws;
      const modifiers = modifier ? d.MODIFIERS[modifier] : 0;
      const held = {Alt: 'AltLeft', Ctrl: 'ControlLeft', Meta: 'MetaLeft'}[modifier];
      const sent = [];
      if (held) sent.push(d.keyEvent(session, 'rawKeyDown', held, {modifiers}));
      if (key) sent.push(d.keyEvent(session, 'rawKeyDown', key, {modifiers}));
      if (key) sent.push(d.keyEvent(session, 'keyUp', key, {modifiers}));
      if (held) sent.push(d.keyEvent(session, 'keyUp', held));
      // The page may be gone before the protocol answers.
      await Promise.all(sent).catch(() => {});
      if (then === 'close') {
        if (!page.isClosed()) await page.waitForEvent('close', {timeout: 5000}).catch(() => {});
        check(page.isClosed(), `${what} did not close the page`);
        continue;
      }
      if (then === 'back') {
        await page.waitForURL('about:blank', {timeout: 5000}).catch(() => {});
        check(page.url() === 'about:blank', `${what} left the page at ${page.url()}`);
      } else if (then === 'reload') {
        await d.waitFor(page, () => !window.kept && window.vantrel && vantrel.state.draws > 0,
                        `a reload by ${what}`, 10000);
      } else {
        await d.sleep(300);
        const s = await d.state(page);
        const kept = await page.evaluate(() => window.kept);
        check(kept.length === 0, `${what}: the page kept ${kept.join(', ')} from the browser`);
        check(s.keys.length === 0, `${what}: the PC got ${s.keys.map((k) => k.code).join(', ')}`);
        check(s.draws === before, `${what}: the title moved on, ${s.draws - before} pictures drawn`);
        await page.focus('#screen');
        await d.tap(session, 'Space');
        await d.waitFor(page, (n) => vantrel.state.draws > n + 20, `${what}, then Space: the fade`,
                        15000, before);
      }
      check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
      await page.close();
    }
  },

  // The screen on the screens readers have: on a phone, upright and
  // sideways, as wide as fits in whole device pixels, nearest dot, with
  // every word of the hint and every key of the pad in view and off the
  // picture; on a desktop monitor a whole multiple of the VGA's dots, dot
  // for dot. What the browser shows is its own screenshot. Firefox driven
  // over WebDriver BiDi has no touch screen, and no mobile viewport: there
  // the phones' sizes are a window as small, with no pad.
  async sizes({browser, url, kind}) {
    const asTheBrowserCan = ({device, ...rest}) => {
      if (kind === 'chromium') return {device, ...rest};
      const {isMobile, hasTouch, ...window} = device;
      return {device: window, ...rest};
    };
    const screens = [
      {what: '390x844@3', device: PHONE, share: 0.9},
      {what: '390x844@3 at 4:3', device: PHONE, share: 0.9, aspect: true},
      {what: '844x390@3', device: PHONE_SIDEWAYS},
      {what: '1920x1080@1', device: {viewport: {width: 1920, height: 1080}}, whole: 2},
      {what: '3840x2160@1', device: {viewport: {width: 3840, height: 2160}}, whole: 5},
    ].map(asTheBrowserCan);
    for (const {what, device, share, aspect, whole} of screens) {
      const {page, problems} = await d.openShow(browser, url, device);
      await d.settle(page);
      if (aspect) await page.click('#fit');
      const look = await page.evaluate(() => {
        const inside = (r) => r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
                              r.bottom <= innerHeight;
        const screen = document.getElementById('screen').getBoundingClientRect();
        const meets = (r) => r.left < screen.right && r.right > screen.left && r.top < screen.bottom &&
                             r.bottom > screen.top;
        const hint = document.getElementById('hint');
        const cut = [];
        const walker = document.createTreeWalker(hint, NodeFilter.SHOW_TEXT);
        for (let node; (node = walker.nextNode());) {
          if (node.parentElement.getClientRects().length === 0) continue;  // hidden
          for (const m of node.data.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(node, m.index);
            range.setEnd(node, m.index + m[0].length);
            const rects = Array.from(range.getClientRects());
            const shown = rects.length > 0 && rects.every((r) => {
              const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return inside(r) && !meets(r) && at !== null && hint.contains(at);
            });
            if (!shown) cut.push(m[0]);
          }
        }
        const keys = Array.from(document.querySelectorAll('#pad button'))
            .filter((b) => b.getClientRects().length > 0)
            .map((b) => ({name: b.textContent, box: b.getBoundingClientRect().toJSON()}));
        const badKeys = keys.filter(({box}) => !inside(box) || meets(box) || box.width < 44 ||
                                               box.height < 44).map((k) => k.name);
        return {screen: screen.toJSON(), ratio: devicePixelRatio, width: innerWidth, cut, keys: keys.length,
                badKeys, overflow: hint.scrollWidth > hint.clientWidth};
      });
      const {screen, ratio} = look;
      const dev = ['x', 'y', 'width', 'height'].map((k) => screen[k] * ratio);
      const note = `${what}: the screen at ${dev.map((v) => +v.toFixed(2)).join(', ')} device pixels`;
      console.log(`${note}, ${((screen.width / look.width) * 100).toFixed(1)} % of the width`);
      // The browser lays out in 64ths of a CSS pixel.
      check(dev.every((v) => Math.abs(v - Math.round(v)) <= ratio / 64), `${note}: not on whole pixels`);
      check(look.cut.length === 0 && !look.overflow, `${what}: the hint's words cut: ${look.cut.join(' ')}`);
      check(look.badKeys.length === 0, `${what}: keys of the pad cut, on the screen or small: ${look.badKeys}`);
      check(look.keys === (device.hasTouch ? 5 : 0), `${what}: ${look.keys} keys of the pad`);
      if (share) check(screen.width >= share * look.width, `${note}, less than ${share * 100} % of the width`);
      const [w, h] = [Math.round(dev[2]), Math.round(dev[3])];
      if (whole) check(w === 720 * whole && h === 400 * whole, `${note}: not ${whole} times 720x400`);
      if (aspect) check(Math.abs(w / h - 4 / 3) < 0.01, `${note}: not 4:3`);
      if (!aspect && !whole) check(Math.abs(w / h - 1.8) < 0.01, `${note}: not the VGA's square dots`);
      // Each device pixel the dot nearest it; a whole multiple exactly.
      const source = await d.canvas(page);
      const [left, top] = [Math.round(dev[0]), Math.round(dev[1])];
      const full = PNG.sync.read(await page.screenshot({scale: 'device'}));
      const shot = {data: Buffer.alloc(w * h * 4)};
      for (let y = 0; y < h; ++y) {
        full.data.copy(shot.data, y * w * 4, ((top + y) * full.width + left) * 4,
                        ((top + y) * full.width + left + w) * 4);
      }
      const reach = whole ? 0 : 1;
      let wrong = 0;
      let first = '';
      for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
          const sx = Math.floor(((x + 0.5) * 720) / w);
          const sy = Math.floor(((y + 0.5) * 400) / h);
          const o = (y * w + x) * 4;
          let found = false;
          for (let dy = -reach; dy <= reach && !found; ++dy) {
            for (let dx = -reach; dx <= reach && !found; ++dx) {
              const [u, v] = [sx + dx, sy + dy];
              if (u < 0 || v < 0 || u >= 720 || v >= 400) continue;
              const s = (v * 720 + u) * 4;
              found = shot.data[o] === source.dots[s] && shot.data[o + 1] === source.dots[s + 1] &&
                      shot.data[o + 2] === source.dots[s + 2];
            }
          }
          if (!found && !wrong++) first = ` first at (${x}, ${y})`;
        }
      }
      check(wrong === 0, () => `${what}: ${wrong} device pixels are no dot of the screen,${first}` +
            d.keep({width: w, height: h, dots: shot.data}, `sizes-${what.replace(/\W+/g, '-')}.png`));
      check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
      await page.close();
    }
  },

  // In a tab behind another the PC stands still: a fade stops at its
  // frame and goes on from there when the tab is in front again, however
  // long it was away, and a key held is let go as the tab goes.
  async hidden({url}) {
    const tabs = await d.launchWithTabs();
    try {
      const {context, page} = tabs;
      const problems = [];
      page.on('pageerror', (error) => problems.push(String(error)));
      await page.goto(url, {waitUntil: 'load'});
      const session = await context.newCDPSession(page);
      const other = await context.newPage();
      const visible = (want) => d.waitFor(page, (v) => document.visibilityState === v,
                                          `the show ${want}`, 5000, want);
      await visible('hidden');
      await page.bringToFront();
      await visible('visible');
      await d.settle(page);

      const before = await d.state(page);
      await d.tap(session, 'Space');
      await d.waitFor(page, (n) => vantrel.state.draws > n + 5, 'the fade', 5000, before.draws);
      await other.bringToFront();
      await visible('hidden');
      await d.sleep(2000);
      await page.bringToFront();
      await visible('visible');
      // Its first picture back, however late a loaded browser gives it: the
      // screen was still since before the tab went, so settling alone may
      // end first.
      await d.waitFor(page, () => vantrel.state.wentOnAt !== -2, 'the show going on', 15000);
      await d.settle(page);
      const back = await d.state(page);
      check(back.stood >= 1900, `the PC stood still for ${back.stood} ms of 2 s away`);
      // The frame after the last one the page was given as the tab went,
      // but for those a loaded PC passes over as it catches up: the frames
      // due while its wake was overdue as the tab went, and while it came
      // back to the first picture. A PC that ran on, throttled, would be
      // some 30 frames on.
      const owed = Math.ceil(back.lateAtHide * 1e6 / FRAME_NS) +
                   Math.ceil(back.wentOnLate * 1e6 / FRAME_NS);
      check(back.wentOnAt > back.stoodAt && back.wentOnAt <= back.stoodAt + 2 + owed,
            `hidden at frame ${back.stoodAt}, the show went on at frame ${back.wentOnAt} ` +
            `(${back.lateAtHide.toFixed(0)} ms late as it went, ${back.wentOnLate.toFixed(0)} ms ` +
            `to the first picture back)`);
      console.log(`hidden at frame ${back.stoodAt} for ${back.stood.toFixed(0)} ms, on at frame ` +
                  `${back.wentOnAt}`);

      const tried = [];
      let measured = false;
      for (let attempt = 0; attempt < 8 && !measured; ++attempt) {
        const r = await around(page, async () => {
          await d.keyEvent(session, 'keyDown', 'ArrowDown');
          await d.sleep(20);
          await other.bringToFront();
          await visible('hidden');
          await d.sleep(1000);
          await page.bringToFront();
          await visible('visible');
          await d.keyEvent(session, 'keyUp', 'ArrowDown');
        });
        const rows = moved(r.before, r.after, 19);
        const want = rowsFor(r.keys);
        tried.push(`${r.text}: ${rows} rows`);
        check(r.text === 'down ArrowDown, up ArrowDown', `Down held while the tab went: ${r.text}`);
        // A loaded host may take the release in a little later than the
        // page saw the tab go: a tenth of a second more (7 rows). Held
        // while hidden, Down would go on for the second away (70 rows).
        // Held so long before the tab went that it may have moved a screen
        // or more, which the 20 rows of the window cannot show: again.
        if (want.high + 7 > 19) continue;
        check(rows !== null && rows >= want.low && rows <= want.high + 7,
              () => `Down held ${(r.keys[1].seen - r.keys[0].seen).toFixed(0)} ms to the tab's going ` +
                    `moved ${rows} rows, not ${want.low} to ${want.high + 7}` +
                    d.keep(r.before, 'hidden-before.png') + d.keep(r.after, 'hidden-after.png'));
        measured = true;
      }
      check(measured, () => `no tab went within a screen's rows of Down: ${tried.join('; ')}`);

      // At the end screen, hidden and back: the cursor blinks on.
      for (const key of ['Escape', 'Escape']) await onward(page, session, key);
      await d.tap(session, 'Escape');
      await d.waitFor(page, () => vantrel.state.returned, 'the return of the program');
      await other.bringToFront();
      await visible('hidden');
      await d.sleep(1000);
      await page.bringToFront();
      await visible('visible');
      const shown = (await d.state(page)).draws;
      await d.waitFor(page, (n) => vantrel.state.draws >= n + 3, 'the cursor blinking after the tab came back',
                      5000, shown);
      check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
    } finally {
      await tabs.close();
    }
  },

  // Back, then forward: the browser brings the page back as it left it,
  // from its back/forward cache, at the frame it left, and the keys go on
  // from there. Chromium as a reader's, without Playwright's own switches
  // (which turn that cache off), and what it says kept the page out of it;
  // the host as the common ones, caching for 10 minutes.
  async history({browser, kind, folder, work}) {
    const server = await d.serve(folder, {cacheControl: 'max-age=600'});
    fs.mkdirSync(path.join(work, 'elsewhere'));
    fs.writeFileSync(path.join(work, 'elsewhere', 'index.html'), '<!doctype html><title>elsewhere</title>');
    const elsewhere = await d.serve(path.join(work, 'elsewhere'));
    const tabs = kind === 'chromium' ? await d.launchWithTabs() : null;
    try {
      const context = tabs ? tabs.context : await browser.newContext();
      const page = tabs ? tabs.page : await context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(String(error)));
      const notRestored = [];
      let session = null;
      if (tabs) {
        session = await context.newCDPSession(page);
        await session.send('Page.enable');
        session.on('Page.backForwardCacheNotUsed', (event) => notRestored.push(
            ...event.notRestoredExplanations.map((e) => e.reason)));
      } else {
        session = {keyboard: page.keyboard, mouse: page.mouse};
      }
      // Another site first, then the show.
      await page.goto(elsewhere.url.replace('127.0.0.1', 'localhost'), {waitUntil: 'load'});
      await page.goto(server.url, {waitUntil: 'load'});
      await d.settle(page);
      await onward(page, session, 'Space');
      await onward(page, session, 'PageDown');
      await page.evaluate(() => {
        window.stayed = true;
      });
      const left = await d.canvas(page);
      // As the reader's buttons do, and then until the page is there: a page
      // brought back from the cache has no navigation of its own to wait for.
      const go = async (where, want) => {
        await page.evaluate((w) => setTimeout(() => history[w]()), where);
        for (let tries = 0; ; ++tries) {
          const at = await page.evaluate(() => location.hostname + (window.vantrel ? ' show' : '')).catch(() => '');
          if (at === want) return;
          check(tries < 100, `${where}: the page is at "${at}", not "${want}"`);
          await d.sleep(100);
        }
      };
      await go('back', 'localhost');
      await d.sleep(300);
      await go('forward', '127.0.0.1 show');
      await d.waitFor(page, () => vantrel.state.draws > 0, 'the show after forward');
      const back = await page.evaluate(() => ({stayed: window.stayed === true, restored: vantrel.state.restored}));
      check(notRestored.length === 0, `not brought back from the back/forward cache: ${notRestored.join(', ')}`);
      check(back.stayed && back.restored === 1, `after back and forward the page is ${JSON.stringify(back)}, ` +
            'not the one left');
      const shown = await d.canvas(page);
      check(d.compare(shown, left).differing === 0 && shown.frame === left.frame,
            () => `after back and forward the canvas (frame ${shown.frame}) is not the one left (frame ` +
                  `${left.frame})` + d.keep(left, 'history-left.png') + d.keep(shown, 'history-back.png'));
      const r = await around(page, () => d.tap(session, 'ArrowDown', 50));
      check(r.text === 'down ArrowDown, up ArrowDown' && moved(r.before, r.after) > 0,
            `Down after back and forward gave ${r.text || 'no keys'}, moved ${moved(r.before, r.after)} rows`);
      check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
      if (!tabs) await context.close();
    } finally {
      if (tabs) await tabs.close();
      await server.close();
      await elsewhere.close();
    }
  },

  // As link previews and crawlers render a page: Chromium headless on
  // virtual time, a screenshot once 6 s of it have passed. Each of 10 runs
  // ends by itself, and shows the title, dot for dot.
  async preview({url, work, program}) {
    const title = d.headlessPicture(program, SCRIPT, FRAME.title, path.join(work, 'title.png'));
    const firstLit = (picture) => {
      for (let i = 0; i < picture.width * picture.height; ++i) {
        const o = i * 4;
        if (picture.dots[o] > 0 || picture.dots[o + 1] > 0 || picture.dots[o + 2] > 0) {
          return [i % picture.width, Math.floor(i / picture.width)];
        }
      }
      return null;
    };
    const [tx, ty] = firstLit(title);
    const root = typeof process.getuid === 'function' && process.getuid() === 0;
    for (let run = 1; run <= 10; ++run) {
      const shot = path.join(work, `preview-${run}.png`);
      const profile = path.join(work, `preview-profile-${run}`);
      const started = Date.now();
      // Not spawnSync: this process serves the page.
      const ran = await new Promise((resolve) => {
        const child = childProcess.spawn('chromium', [
          '--headless', ...(root ? ['--no-sandbox'] : []), `--user-data-dir=${profile}`,
          '--virtual-time-budget=6000', `--screenshot=${shot}`, '--window-size=1000,700', url],
          {stdio: 'ignore'});
        const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
        child.once('exit', (status, signal) => {
          clearTimeout(timer);
          resolve({status, signal});
        });
      });
      const took = Date.now() - started;
      check(ran.status === 0, `run ${run}: chromium ended with ${ran.status} ${ran.signal || ''} after ${took} ms`);
      check(fs.existsSync(shot), `run ${run}: no screenshot`);
      const picture = d.readPng(shot);
      const lit = firstLit(picture);
      let differing = -1;
      if (lit) {
        const [left, top] = [lit[0] - tx, lit[1] - ty];
        const region = {width: 720, height: 400, dots: Buffer.alloc(720 * 400 * 4)};
        if (left >= 0 && top >= 0 && left + 720 <= picture.width && top + 400 <= picture.height) {
          for (let y = 0; y < 400; ++y) {
            picture.dots.copy(region.dots, y * 720 * 4, ((top + y) * picture.width + left) * 4,
                              ((top + y) * picture.width + left + 720) * 4);
          }
          differing = d.compare(region, title).differing;
        }
      }
      check(differing === 0, () => `run ${run}: the screenshot shows no title (${differing} dots differ)` +
            d.keep(picture, `preview-${run}.png`));
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
      console.log(`preview ${run}: the title, ${took} ms`);
    }
  },

  // Opened from a folder. Chromium does not let the page read its .wasm
  // there, and the page says how to read it instead of staying black;
  // Firefox reads files beside the page, and the show starts.
  async folder({browser, folder, kind}) {
    const page = await browser.newPage();
    await page.goto(url.pathToFileURL(path.resolve(folder, 'index.html')).href);
    if (kind === 'firefox') {
      await d.waitFor(page, () => vantrel.state.draws > 0 || vantrel.state.stopped !== '',
                      'the start of the show', 10000);
      const s = await d.state(page);
      check(!s.stopped, `opened from a folder the page says "${s.stopped}"`);
    } else {
      await d.waitFor(page, () => vantrel.state.stopped !== '', 'a word on the failed start', 10000);
      const hint = await page.textContent('#hint span');
      check(/folder/.test(hint) && /HTTP/.test(hint), `opened from a folder the page says "${hint}"`);
      check(!(await page.isVisible('#again')), 'a "read it again" that cannot help');
    }
    await page.close();
  },

  // The issue in words for a screen reader, not shown: as the show moves
  // on, the live line names the screen on show, and the page's text holds
  // the documents' writing.
  async words({page, session}) {
    const box = await page.locator('#words').boundingBox();
    check(box && box.width <= 1 && box.height <= 1, `the words take ${JSON.stringify(box)} of the page`);
    const named = async (name) => {
      let text = null;
      for (let tries = 0; tries < 50; ++tries) {
        text = await d.accessibleText(page, session);
        if (text.live.includes(name)) return text;
        await d.sleep(100);
      }
      throw new Error(`the live text is "${text.live}", not one that names ${name}`);
    };
    await d.settle(page);
    await named('The title');
    await onward(page, session, 'Space');
    await named('Document 1, a picture');
    await onward(page, session, 'Escape');
    const text = await named('Document 2, the editorial');
    for (const words of ['Hello again, and for the last time.',
                         'This is the third issue of vantrel, and it is also the final one. We did not plan']) {
      check(text.all.includes(words), `the page's text has no "${words}"`);
    }
    await onward(page, session, 'Escape');
    await named('Document 3, the interview');
    // The end screen's cursor blinks on: the screen never settles.
    await d.tap(session, 'Escape');
    await d.waitFor(page, () => vantrel.state.returned, 'the return of the program');
    await named('The end picture');
  },

  // A new build on the host, a byte changed in each file: on a host that
  // tells the browser's cache to keep files for 10 minutes, and on one that
  // says nothing. Reloaded, the page runs the new build, all of it, and so
  // does a new tab; offline afterwards, it still does.
  async update({browser, kind, work}) {
    const a = copyOf(work, 'A');
    const b = copyOf(work, 'B');
    check(a.build !== b.build, 'two builds of one name');
    for (const cacheControl of ['max-age=600', null]) {
      const host = `a host with ${cacheControl ? `Cache-Control: ${cacheControl}` : 'no Cache-Control'}`;
      const server = await d.serve(a.folder, {cacheControl});
      try {
        const context = await browser.newContext({viewport: {width: 1000, height: 700}});
        const page = await context.newPage();
        const problems = [];
        page.on('pageerror', (error) => problems.push(String(error)));
        await page.goto(server.url, {waitUntil: 'load'});
        const session = kind === 'chromium' ? await context.newCDPSession(page) : null;
        await runs(page, a, `build A from ${host}`);
        server.use(b.folder);
        const tab = await context.newPage();
        await tab.goto(server.url, {waitUntil: 'load'});
        await runs(tab, b, `build B from ${host}, in a new tab`);
        await tab.close();
        await page.reload({waitUntil: 'load'});
        await runs(page, b, `build B from ${host}, after a reload`);
        await page.reload({waitUntil: 'load'});
        await runs(page, b, `build B from ${host}, after two reloads`);
        await offline(page, session, kind);
        await server.close();
        await page.reload({waitUntil: 'load'});
        await runs(page, b, `build B from ${host}, offline`);
        await d.settle(page);
        check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
        await context.close();
      } finally {
        await server.close();
      }
    }
    // A host caught between the two: A's page, B's script and program. The
    // page fetches itself again, once, and never starts the program; once
    // the host is all B, a reload runs B.
    const between = path.join(work, 'page-between');
    fs.cpSync(b.folder, between, {recursive: true});
    fs.copyFileSync(path.join(a.folder, 'index.html'), path.join(between, 'index.html'));
    const server = await d.serve(between, {cacheControl: 'max-age=600'});
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url, {waitUntil: 'load'});
      await d.waitFor(page, () => /cannot load/.test(vantrel.state.stopped), 'a word on two builds');
      const s = await d.state(page);
      check(s.draws === 0 && s.frame === -1, `a page of two builds drew ${s.draws} pictures`);
      server.use(b.folder);
      await page.reload({waitUntil: 'load'});
      await runs(page, b, 'build B once the host has all of it');
      await context.close();
    } finally {
      await server.close();
    }
  },

  // Opened once, the page comes again without a network: its service worker
  // kept its files. Offline (Chromium: the DevTools protocol's emulation;
  // Firefox: WebDriver BiDi's; and the host gone too), a reload brings the
  // title, dot for dot.
  async offline({page, session, kind, server, work, program}) {
    await d.settle(page);
    await d.waitFor(page, () => navigator.serviceWorker.controller !== null,
                    'the service worker taking the page');
    const kept = await page.evaluate(async () => (await (await caches.open(`vantrel3-${vantrel.state.build}`))
        .keys()).map((r) => new URL(r.url).pathname).sort());
    const files = ['/', '/icon-192.png', '/icon-512.png', '/icon-maskable-512.png', '/index.html',
                   '/manifest.webmanifest', '/service-worker.js', '/vantrel3.js', '/vantrel3.wasm'];
    check(JSON.stringify(kept) === JSON.stringify(files), `the service worker kept ${kept.join(', ')}`);
    await offline(page, session, kind);
    await server.close();
    const asked = server.requests;
    await page.reload({waitUntil: 'load'});
    await d.waitFor(page, () => vantrel.state.draws > 0, 'a picture after the reload offline');
    await d.settle(page);
    await expectScreen(page, d.headlessPicture(program, SCRIPT, FRAME.title,
                                               path.join(work, 'title.png')), 'the title offline');
    check(server.requests === asked, 'the host was asked for a file offline');
    check((await d.state(page)).draws > 0 && !(await d.state(page)).stopped, 'the show did not start');
  },

  // Waiting at the title, the page draws nothing; at the end screen it
  // draws the cursor's cell at each blink and nothing else. The two side by
  // side over the same 10 s, in two browsers. What that costs the renderers
  // is a figure of tests/bench/web/web_figures.js.
  async idle({page, kind, url}) {
    const other = await d.launch(kind);
    try {
      const end = await d.openShow(other, url);
      await d.settle(end.page);
      for (const key of ['Space', 'Escape', 'Escape']) await onward(end.page, end.session, key);
      await d.tap(end.session, 'Escape');
      await d.waitFor(end.page, () => vantrel.state.returned, 'the return of the program');
      await d.sleep(1000);
      await d.settle(page);
      const [titleBefore, before] = await Promise.all([d.state(page), d.state(end.page)]);
      await d.sleep(10000);
      const [titleAfter, after] = await Promise.all([d.state(page), d.state(end.page)]);
      check(titleAfter.draws === titleBefore.draws && titleAfter.drawn === titleBefore.drawn,
            `the title drew ${titleAfter.draws - titleBefore.draws} pictures ` +
            `(${titleAfter.drawn - titleBefore.drawn} dots) while it waited`);
      const blinks = after.draws - before.draws;
      check(blinks > 0, 'the cursor at the end did not blink');
      check(after.drawn - before.drawn === blinks * 9 * 16,
            `${blinks} blinks drew ${after.drawn - before.drawn} dots, not the cursor's cell each`);
      check(end.problems.length === 0, `the page reported: ${end.problems.join('; ')}`);
    } finally {
      await other.close();
    }
  },
};

async function main() {
  const [name, folder, program, kind = 'chromium'] = process.argv.slice(2);
  if (!cases[name] || !folder || !program || !d.BROWSERS.includes(kind)) {
    console.error(`usage: browser_test.js {${Object.keys(cases).join('|')}} PAGE_FOLDER PROGRAM ` +
                  `[${d.BROWSERS.join('|')}]`);
    process.exit(2);
  }
  const work = d.scratch();
  const server = await d.serve(folder);
  let browser = null;
  try {
    browser = await d.launch(kind);
    const {page, session, problems} = await d.openShow(browser, server.url, DEVICES[name]);
    await cases[name]({page, session, browser, kind, work, program, folder, server, url: server.url});
    check(problems.length === 0, `the page reported: ${problems.join('; ')}`);
    const s = await d.state(page);
    check(!s.stopped, `the PC stopped: ${s.stopped}`);
  } finally {
    if (browser) await browser.close();
    await server.close();
    d.removeScratch(work);
  }
}

// Every path ends the browser and the server; a hang ends the run.
const limit = setTimeout(() => {
  console.error('browser test: out of time');
  process.exit(1);
}, 100000);
main().then(() => {
  clearTimeout(limit);
  console.log(`${process.argv[2]}: passed`);
}, (error) => {
  clearTimeout(limit);
  console.error(String(error && error.stack || error));
  process.exitCode = 1;
});

// The page in the system's Chromium, headless, against the headless
// program's pictures of the same keys. One case a run:
//   node browser_test.js CASE PAGE_FOLDER PROGRAM
'use strict';
const path = require('path');
const d = require('./page_driver');

// The keys the page gets, as the headless key script that gives the same
// screens: the title; document 1 a page down; on through document 2 to
// document 3, at its end; the end picture.
const SCRIPT = 'at 60 tap Space at 250 tap PgDn at 320 tap Esc at 450 tap Esc ' +
               'at 700 tap End at 780 tap Esc';
const FRAME = {title: 55, document1PgDn: 300, document3End: 760};
const FRAME_NS = 1e12 / 70086;

function check(condition, message) {
  if (!condition) throw new Error(message);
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

async function onward(page, session, key) {
  await d.tap(session, key);
  await d.settle(page);
}

const cases = {
  // The title after its fade-in, as the headless program draws it.
  async title({page, work, program}) {
    await d.settle(page);
    await expectScreen(page, d.headlessPicture(program, SCRIPT, FRAME.title,
                                               path.join(work, 'title.png')), 'title');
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
  // down for, give or take the frame it went down in.
  async tap({page, session}) {
    await d.settle(page);
    await onward(page, session, 'Space');
    const results = [];
    for (let attempt = 0; attempt < 3; ++attempt) {
      const before = await d.canvas(page);
      const keysBefore = (await d.state(page)).keys.length;
      await d.tap(session, 'ArrowDown', 50);
      await d.settle(page);
      const after = await d.canvas(page);
      const keys = (await d.state(page)).keys.slice(keysBefore);
      check(keys.length === 2 && keys[0].down && !keys[1].down,
            `the page saw ${JSON.stringify(keys)} for one tap`);
      const held = keys[1].time - keys[0].time;
      const moved = shifts(before, after, 12);
      check(moved.length === 1, `the document moved by one of ${JSON.stringify(moved)} rows` +
            d.keep(before, 'tap-before.png') + d.keep(after, 'tap-after.png'));
      results.push(`${moved[0]} rows for ${held.toFixed(1)} ms`);
      const frames = (held * 1e6) / FRAME_NS;
      check(moved[0] >= Math.floor(frames) && moved[0] <= Math.ceil(frames) + 1,
            `a tap of ${held.toFixed(1)} ms (${frames.toFixed(2)} frames) moved ${moved[0]} rows`);
      // A slow machine may hold the key longer than asked; such a tap is
      // not the one this is about, and another is made.
      if (held <= 60) {
        check(moved[0] >= 3 && moved[0] <= 5, `a 50 ms tap moved ${moved[0]} rows`);
        console.log(`tap: ${results.join(', ')}`);
        return;
      }
    }
    throw new Error(`no tap was held for 50 to 60 ms: ${results.join(', ')}`);
  },

  // Waiting at the title costs the page next to nothing.
  async idle({page, browser}) {
    await d.settle(page);
    const cpu = await d.rendererCpu(browser, 10000);
    console.log(`renderer CPU at the title: ${(cpu.seconds * 1000).toFixed(0)} ms over ` +
                `${(cpu.wall / 1000).toFixed(1)} s, ${cpu.percent.toFixed(2)} % of a core`);
    check(cpu.percent < 2, `the renderers used ${cpu.percent.toFixed(2)} % of a core`);
  },
};

async function main() {
  const [name, folder, program] = process.argv.slice(2);
  if (!cases[name] || !folder || !program) {
    console.error(`usage: browser_test.js {${Object.keys(cases).join('|')}} PAGE_FOLDER PROGRAM`);
    process.exit(2);
  }
  const work = d.scratch();
  const server = await d.serve(folder);
  let browser = null;
  try {
    browser = await d.launch();
    const {page, session, problems} = await d.openShow(browser, server.url);
    await cases[name]({page, session, browser, work, program});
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

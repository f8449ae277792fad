// Figures of the page in the system's Chromium, headless:
//  - the size of the page's files;
//  - from the start of the page's load to its first frame, and to the
//    title's first frame, over several loads;
//  - the first frame beside a page that only draws a blank canvas, on a
//    host caching for 10 minutes: cold (a new browser, and a new profile
//    in a running one) and warm (loaded again in the same profile);
//  - how many frames of the first fades the display's refreshes showed, and
//    the PC's frames a second on the page's clock, over 10 s at the end;
//  - CPU time of the renderers over 10 s at the title, waiting for a key,
//    and over 10 s at the end screen, with the cursor's blinks there.
// Usage: node web_figures.js PAGE_FOLDER PROGRAM   (NODE_PATH: the driver's node_modules)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const d = require('../../web/page_driver');

const LOADS = 7;

// The first frame of the title: the first after the prompt's fade that is
// not black, as the headless program draws them.
function titleFrame(program, work) {
  let black = false;
  for (let frame = 0; frame < 100; ++frame) {
    const p = d.headlessPicture(program, 'at 200 tap Space at 400 tap Esc at 500 tap Esc ' +
                                         'at 700 tap Esc at 900 tap Esc', frame,
                                path.join(work, 'frame.png'));
    let lit = false;
    for (let i = 0; i < p.dots.length && !lit; i += 4) lit = p.dots[i] || p.dots[i + 1] || p.dots[i + 2];
    if (!lit) black = true;
    if (black && lit) return frame;
  }
  throw new Error('no title after a black frame in the first 100 frames');
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// A page of the same size that draws a blank picture on its canvas as soon
// as it can, and says when.
const BLANK = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>a blank canvas</title></head>
<body style="margin:0;background:#000"><canvas id="screen" width="720" height="400"></canvas>
<script>
document.getElementById('screen').getContext('2d', {alpha: false})
    .putImageData(new ImageData(720, 400), 0, 0);
window.firstFrameAt = performance.now();
</script></body></html>
`;
const firstFrame = () => {
  const at = window.vantrel ? vantrel.state.firstFrameAt : window.firstFrameAt;
  return at > 0 ? at : 0;
};

// ms from the start of the load to the first frame, of the show and of the
// blank page in turn, `loads` times each.
async function beside(show, blank, loads) {
  const figures = {};
  const add = (what, ms) => (figures[what] = figures[what] || []).push(ms);
  const load = async (page, url) => {
    await page.goto(url);
    await page.waitForFunction(firstFrame, null, {polling: 10, timeout: 20000});
    return page.evaluate(firstFrame);
  };
  for (let i = 0; i < loads; ++i) {
    for (const [name, url] of [['show', show], ['blank', blank]]) {
      const fresh = await d.launch();
      try {
        add(`${name}, a new browser`, await load(await fresh.newPage(), url));
      } finally {
        await fresh.close();
      }
    }
  }
  const browser = await d.launch();
  try {
    for (let i = 0; i < loads; ++i) {
      for (const [name, url] of [['show', show], ['blank', blank]]) {
        const context = await browser.newContext();
        add(`${name}, a new profile`, await load(await context.newPage(), url));
        await d.sleep(300);
        add(`${name}, warm`, await load(await context.newPage(), url));
        await context.close();
      }
    }
  } finally {
    await browser.close();
  }
  return figures;
}

async function main() {
  const [folder, program] = process.argv.slice(2);
  if (!folder || !program) throw new Error('usage: web_figures.js PAGE_FOLDER PROGRAM');
  const work = d.scratch();
  const server = await d.serve(folder);
  const browser = await d.launch();
  try {
    let total = 0, packed = 0;
    for (const name of fs.readdirSync(folder).sort()) {
      const data = fs.readFileSync(path.join(folder, name));
      const gz = zlib.gzipSync(data, {level: 9}).length;
      total += data.length;
      packed += gz;
      console.log(`page file ${name}: ${data.length} bytes (${gz} gzipped)`);
    }
    console.log(`page: ${total} bytes in all (${(total / 1024).toFixed(1)} KiB), ${packed} gzipped`);

    const title = titleFrame(program, work);
    const first = [], toTitle = [], shown = [];
    for (let i = 0; i < LOADS; ++i) {
      const {page} = await d.openShow(browser, server.url);
      await d.waitFor(page, (f) => vantrel.state.frame >= f, 'the title', 15000, title);
      const s = await d.state(page);
      const entry = s.drawLog.find(([frame]) => frame >= title);
      first.push(s.firstFrameAt);
      toTitle.push(entry[1]);
      // The fades: how many of their frames the display's refreshes showed.
      await d.settle(page);
      const log = (await d.state(page)).drawLog;
      shown.push(`${log.length} of ${log[log.length - 1][0] - log[0][0] + 1}`);
      await page.close();
    }
    const list = (l, digits = 0) => l.map((v) => v.toFixed(digits)).join(' ');
    console.log(`load to the first frame: median ${median(first).toFixed(0)} ms (${list(first)})`);
    console.log(`load to the title's first frame (frame ${title}, after the prompt's fade): ` +
                `median ${median(toTitle).toFixed(0)} ms (${list(toTitle)})`);
    console.log(`frames of the first fades shown at the display's refreshes: ${shown.join(', ')}`);

    const blankFolder = path.join(work, 'blank');
    fs.mkdirSync(blankFolder);
    fs.writeFileSync(path.join(blankFolder, 'index.html'), BLANK);
    const cached = await d.serve(folder, {cacheControl: 'max-age=600'});
    const blank = await d.serve(blankFolder, {cacheControl: 'max-age=600'});
    try {
      const figures = await beside(cached.url, blank.url, LOADS);
      for (const kind of ['a new browser', 'a new profile', 'warm']) {
        const [s, b] = [figures[`show, ${kind}`], figures[`blank, ${kind}`]];
        console.log(`first frame, ${kind}: the show ${median(s).toFixed(0)} ms (${list(s)}), a blank ` +
                    `canvas ${median(b).toFixed(0)} ms (${list(b)}): ${(median(s) / median(b)).toFixed(2)} times`);
      }
    } finally {
      await cached.close();
      await blank.close();
    }

    const {page, session} = await d.openShow(browser, server.url);
    await d.settle(page);
    const cpu = await d.rendererCpu(browser, 10000);
    console.log(`renderer CPU at the title: ${(cpu.seconds * 1000).toFixed(0)} ms over ` +
                `${(cpu.wall / 1000).toFixed(1)} s, ${cpu.percent.toFixed(2)} % of a core`);

    // The PC's frames on the page's clock: at the end the cursor blinks, a
    // new picture every 8 frames, each drawn at the display's next refresh;
    // over 10 s those refreshes blur the count by a few parts in a thousand.
    for (const key of ['Space', 'Escape', 'Escape']) {
      await d.tap(session, key);
      await d.settle(page);
    }
    await d.tap(session, 'Escape');
    await d.waitFor(page, () => vantrel.state.returned, 'the end');
    await d.sleep(1000);
    const at = async () => page.evaluate(() => [vantrel.state.frame, vantrel.state.lastDrawAt,
                                                vantrel.state.draws, vantrel.state.drawn]);
    const [f0, t0, draws0, drawn0] = await at();
    const end = await d.rendererCpu(browser, 10000);
    const [f1, t1, draws1, drawn1] = await at();
    console.log(`the PC's frames on the page's clock: ${f1 - f0} in ${(t1 - t0).toFixed(1)} ms, ` +
                `${(((f1 - f0) * 1000) / (t1 - t0)).toFixed(3)} a second`);
    // The cursor's blinks at the end, and what they cost: a blink that drew
    // or uploaded the whole picture would cost some 5-6 % of a core.
    const blinks = draws1 - draws0;
    console.log(`renderer CPU at the end screen: ${(end.seconds * 1000).toFixed(0)} ms over ` +
                `${(end.wall / 1000).toFixed(1)} s, ${end.percent.toFixed(2)} % of a core ` +
                `(${(cpu.percent > 0 ? end.percent / cpu.percent : 0).toFixed(1)} times the title's); ` +
                `${blinks} blinks in ${(t1 - t0).toFixed(0)} ms, ` +
                `${((blinks * 1000) / (t1 - t0)).toFixed(2)} a second, ` +
                `${blinks > 0 ? (drawn1 - drawn0) / blinks : 0} dots each`);
  } finally {
    await browser.close();
    await server.close();
    d.removeScratch(work);
  }
}

main().catch((error) => {
  console.error(String(error && error.stack || error));
  process.exitCode = 1;
});

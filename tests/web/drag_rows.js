// Prints the rows that finger paths move document 3 on a phone, the page
// served from PAGE_FOLDER, in the system's Chromium:
//   node drag_rows.js PAGE_FOLDER PROGRAM WIDTH HEIGHT RATIO
// (NODE_PATH=build/web-test/node_modules, as the browser tests).
'use strict';
const path = require('path');
const d = require('./page_driver');
const [folder, program, w, h, ratio] = process.argv.slice(2);
function textRows(p) { const r = []; const b = p.width * 16 * 4; for (let i = 0; i < 20; ++i) r.push(p.dots.subarray(i * b, (i + 1) * b)); return r; }
const work = d.scratch();
const strip = [];
{ const pages = 6; let script = 'at 60 tap Space at 250 tap Esc at 400 tap Esc';
  for (let k = 1; k <= pages; ++k) script += ` at ${760 + 60 * (k - 1)} tap PgDn`;
  script += ` at ${760 + 60 * pages} tap Esc`;
  for (let k = 0; k <= pages; ++k) { const pic = d.headlessPicture(program, script, k ? 760 + 60 * (k - 1) + 40 : 750, path.join(work, `s${k}.png`));
    const top = Math.min(20 * k, 114); textRows(pic).forEach((r, i) => { strip[top + i] = r; }); } }
const topRow = (p) => { const rows = textRows(p); for (let o = 0; o + 20 <= 134; ++o) if (rows.every((r, i) => Buffer.compare(r, strip[o + i]) === 0)) return o; return null; };
(async () => {
  const server = await d.serve(folder);
  const b = await d.launch('chromium');
  const {page, session} = await d.openShow(b, server.url, {viewport: {width: +w, height: +h}, deviceScaleFactor: +ratio, isMobile: true, hasTouch: true});
  const centre = async (sel) => { const box = await page.locator(sel).boundingBox(); return [box.x + box.width / 2, box.y + box.height / 2]; };
  await d.settle(page);
  const [x, y] = await centre('#screen');
  await d.touchTap(session, x, y); await d.settle(page);
  for (let i = 0; i < 2; ++i) { await d.touchTap(session, ...(await centre('#pad [data-code="Escape"]'))); await d.settle(page); }
  const row = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height * 16 / 400);
  const out = [];
  for (const [what, stops, rest] of [['300 px in 300 ms', [[0,0,0],[300,0,-300]], 150], ['43 px in 0.5 s', [[0,0,0],[500,0,-43]], 150],
      ['87 px in 1 s', [[0,0,0],[1000,0,-87]], 150], ['9 px', [[0,0,0],[100,0,-9]], 150], ['150 px in 1.5 s', [[0,0,0],[1500,0,-150]], 150],
      ['flick 200 px at 1 px/ms', [[0,0,0],[200,0,-200]], 0]]) {
    await d.touchTap(session, ...(await centre('#pad [data-code="Home"]'))); await d.settle(page);
    const before = topRow(await d.canvas(page));
    await d.touchPath(session, d.fingerLine(x, y + 80, stops, rest));
    await d.settle(page);
    const after = topRow(await d.canvas(page));
    out.push(`${what} (${(-stops[stops.length-1][2] / row).toFixed(1)} rows' height): ${after - before}`);
  }
  console.log(`${w}x${h}@${ratio}, a row ${row.toFixed(2)} CSS px: ${out.join('; ')}`);
  await b.close(); await server.close(); d.removeScratch(work);
})();

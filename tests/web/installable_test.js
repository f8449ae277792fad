// The page as a browser offers to install it: Chromium's own check
// (Page.getInstallabilityErrors over the DevTools protocol) finds nothing
// missing, and the icons its manifest lists are served, are the sizes the
// manifest says, one of them maskable, and are among the files the service
// worker keeps for reading offline.
//   node installable_test.js WEB_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const {PNG} = require('pngjs');
const d = require('./page_driver');

async function main() {
  const folder = process.argv[2];
  const server = await d.serve(folder);
  // A profile of its own: Chromium installs nothing from an incognito one.
  const browser = await d.launchWithTabs();
  const faults = [];
  try {
    const {context, page} = browser;
    await page.goto(server.url);
    const cdp = await context.newCDPSession(page);
    // The manifest and its icons come in after the page: asked until the
    // answer is empty, or for 20 s.
    let errors = null;
    const end = Date.now() + 20000;
    do {
      errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
      if (errors.length === 0) break;
      await d.sleep(200);
    } while (Date.now() < end);
    if (errors.length) faults.push(`installability errors: ${JSON.stringify(errors)}`);

    const {url, errors: manifestErrors, data} = await cdp.send('Page.getAppManifest');
    if (!url.endsWith('/manifest.webmanifest')) faults.push(`the manifest is at ${url}`);
    if (manifestErrors.length) faults.push(`manifest errors: ${JSON.stringify(manifestErrors)}`);
    const icons = JSON.parse(data).icons || [];
    const kept = fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
    let maskable = 0;
    for (const icon of icons) {
      const response = await page.request.get(new URL(icon.src, url).href);
      if (!response.ok()) {
        faults.push(`${icon.src}: ${response.status()}`);
        continue;
      }
      const png = PNG.sync.read(await response.body());
      if (`${png.width}x${png.height}` !== icon.sizes) {
        faults.push(`${icon.src} is ${png.width}x${png.height}, the manifest says ${icon.sizes}`);
      }
      if (!kept.includes(`'${icon.src}'`)) faults.push(`the service worker does not keep ${icon.src}`);
      if ((icon.purpose || '').split(' ').includes('maskable')) ++maskable;
    }
    for (const size of ['192x192', '512x512']) {
      if (!icons.some((icon) => icon.sizes === size && (icon.purpose || 'any').includes('any'))) {
        faults.push(`no ${size} icon for any purpose`);
      }
    }
    if (maskable !== 1) faults.push(`${maskable} maskable icons`);
    console.log(`${icons.length} icons: ${icons.map((i) => `${i.src} ${i.sizes} ${i.purpose}`).join(', ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
  if (faults.length) {
    for (const f of faults) console.error(`FAIL: ${f}`);
    process.exit(1);
  }
  console.log('Chromium finds the page installable');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

// Opens one of HUVA's web pages in Debian's chromium, headless, with
// SwiftShader's software WebGL, and reports what it shows and does:
//
//   node page.js PAGE PREFIX WIDTHxHEIGHT [WIDTHxHEIGHT]
//
// It waits until the page says it is ready (<html data-ready="1">), takes a
// screenshot of it as shown (PREFIX.png), then draws the model white on black,
// without antialiasing, and writes that picture as a binary PPM
// (PREFIX-silhouette.ppm). With a
// second size the window is resized to it once the page is ready, before the
// pictures are taken. The report on the standard output is one JSON object:
// the page's title, whether it became ready, its console errors and uncaught
// exceptions, and every request other than the page itself and data: or
// blob: URLs. The status is 0 when the page became ready with no error and no
// request, 1 when it did not, 2 when the browser could not be run.
//
// Each run has a profile folder of its own, removed at the end.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.HUVA_CHROMIUM || '/usr/lib/chromium/chromium';
const READY_TIMEOUT_MS = 60000;

function size(text) {
  const m = /^(\d+)x(\d+)$/.exec(text || '');
  if (!m) throw new Error('not a size WIDTHxHEIGHT: ' + text);
  return { width: Number(m[1]), height: Number(m[2]) };
}

// The pixels of a PNG as chromium writes it (8 bits, RGB or RGBA, not
// interlaced), as RGB rows.
function decodePng(png) {
  let at = 8;
  let width = 0, height = 0, type = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error('an unexpected PNG kind');
      }
      type = body[9];
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  }
  return { width, height, rgb };
}

function ppm(picture) {
  return Buffer.concat([Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`, 'latin1'),
                        picture.rgb]);
}

async function main() {
  const [page, prefix, first, second] = process.argv.slice(2);
  if (!page || !prefix || !first) {
    console.error('usage: node page.js PAGE PREFIX WIDTHxHEIGHT [WIDTHxHEIGHT]');
    return 2;
  }
  const viewport = size(first);
  const resized = second ? size(second) : null;
  const pageUrl = 'file://' + path.resolve(page);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'huva-chromium-'));
  const report = { title: null, ready: false, errors: [], requests: [] };
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      userDataDir: profile,
      args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader',
             '--enable-unsafe-swiftshader', '--no-first-run', '--no-default-browser-check',
             '--disable-background-networking', '--hide-scrollbars'],
    });
  } catch (error) {
    console.error('page.js: chromium could not be started (' + CHROMIUM + '): ' + error.message);
    fs.rmSync(profile, { recursive: true, force: true });
    return 2;
  }
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ ...viewport, deviceScaleFactor: 1 });
    // The first error ends the wait for the page: it will not become ready.
    let failed;
    const failure = new Promise((resolve) => { failed = resolve; });
    const error = (text) => {
      report.errors.push(text);
      failed();
    };
    tab.on('console', (m) => { if (m.type() === 'error') error(m.text()); });
    tab.on('pageerror', (e) => error('uncaught: ' + (e.message || e)));
    tab.on('request', (r) => {
      const url = r.url();
      if (url !== pageUrl && !url.startsWith('data:') && !url.startsWith('blob:')) {
        report.requests.push(url);
      }
    });
    await tab.goto(pageUrl, { waitUntil: 'load' });
    try {
      const ready = tab.waitForSelector('html[data-ready="1"]', { timeout: READY_TIMEOUT_MS });
      report.ready = (await Promise.race([ready.then(() => true), failure.then(() => false)]));
      if (!report.ready) ready.catch(() => {});
    } catch (e) {
      report.errors.push('not ready: ' + e.message);
    }
    if (report.ready && resized) {
      await tab.setViewport({ ...resized, deviceScaleFactor: 1 });
      await tab.evaluate(() => new Promise((done) => {
        requestAnimationFrame(() => requestAnimationFrame(done));
      }));
    }
    report.title = await tab.title();
    fs.writeFileSync(prefix + '.png', await tab.screenshot({ type: 'png' }));
    if (report.ready) {
      await tab.evaluate(() => {
        const h = window.huva;
        for (const e of document.body.children) {
          if (e.tagName !== 'CANVAS') e.style.visibility = 'hidden';
        }
        h.scene.background.setRGB(0, 0, 0);
        h.scene.traverse((o) => {
          if (!o.isMesh) return;
          o.material.color.setRGB(0, 0, 0);
          o.material.emissive.setRGB(1, 1, 1);
          o.material.metalness = 0;
          o.material.roughness = 1;
        });
        // Drawn again without antialiasing, each pixel sampled at its
        // centre as POV-Ray samples it, so that a pixel is covered or not.
        const sharp = new h.renderer.constructor({ antialias: false });
        sharp.setPixelRatio(1);
        sharp.setSize(window.innerWidth, window.innerHeight);
        h.renderer.domElement.replaceWith(sharp.domElement);
        sharp.render(h.scene, h.camera);
      });
      const shot = await tab.screenshot({ type: 'png' });
      fs.writeFileSync(prefix + '-silhouette.ppm', ppm(decodePng(shot)));
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.stdout.write(JSON.stringify(report) + '\n');
  const good = report.ready && report.errors.length === 0 && report.requests.length === 0;
  if (!good) {
    for (const e of report.errors) console.error('console error: ' + e);
    for (const r of report.requests) console.error('request: ' + r);
  }
  return good ? 0 : 1;
}

main().then((status) => { process.exitCode = status; }, (error) => {
  console.error('page.js: ' + (error.stack || error));
  process.exitCode = 2;
});

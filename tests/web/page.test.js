// The web page in Debian's chromium: started by a click, it shows the eyes,
// the title and the last act at their times on the audio clock, frame for
// frame as the headless program draws them, plays the song through its audio
// worklet, and ends on a key after the credits, not on one before, with the
// headless program's trace. ?autostart plays at once and ?silent in silent
// mode, both paced by the real clock.
//
// ODDBALL_SITE: the built page (default build-web/site); ODDBALL_BIN: the
// native program, for the headless frames (default build/src/oddball).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const site = path.resolve(repo, process.env.ODDBALL_SITE || 'build-web/site');
const program = path.resolve(repo, process.env.ODDBALL_BIN || 'build/src/oddball');
const RETRACE = 1 / 70.086;   // seconds between two retraces of mode 13h

// The three moments checked, on the show's clock: the eyes before the first
// page, the finished title, and the last act after the credits.
const MOMENTS = [
  { name: 'the eyes', at: 3.3, steps: ['step 5 blinkEyes'] },
  { name: 'the title', at: 17.0, steps: ['step 14 revealTitle'] },
  { name: 'the last act', at: 31.0, steps: ['step 25 fadeOutAndClear', 'animation'] },
];

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH');
}

// The page's folder on 127.0.0.1, at a free port.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    const file = path.join(root, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root)) return res.writeHead(403).end();
    fs.readFile(file, (err, data) => {
      if (err) return res.writeHead(404).end();
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }).end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The headless program's frames at the given times, as PNG data URLs.
function headlessFrames(seconds) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'oddball-web-'));
  try {
    const shots = seconds.flatMap((s) => ['--shot', (s - 0.0001).toFixed(6)]);
    execFileSync(program, ['--headless', '--key-at', '40', '--out', out, ...shots], { timeout: 60000 });
    return fs.readdirSync(out).sort().map((f) => 'data:image/png;base64,' + fs.readFileSync(path.join(out, f)).toString('base64'));
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// The headless program's trace for the DOS command tail `words`, as lines.
function headlessTrace(words) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'oddball-web-'));
  try {
    const file = path.join(out, 'trace.txt');
    execFileSync(program, ['--headless', '--key-at', '40', '--trace', file, ...words], { timeout: 60000 });
    return fs.readFileSync(file, 'utf8').trim().split('\n');
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
}

// The page's trace lines before `seconds` are the headless program's.
function sameTraceUntil(events, words, seconds) {
  const before = (lines) => lines.filter((l) => parseFloat(l) < seconds);
  const page = before(events), headless = before(headlessTrace(words));
  assert.ok(page.length > 10, `only ${page.length} trace lines`);
  assert.deepEqual(page, headless);
}

// Decodes two PNG data URLs in the page and counts the pixels that differ.
async function differingPixels(page, a, b) {
  return page.evaluate(async ([a, b]) => {
    const read = async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const [x, y] = [await read(a), await read(b)];
    if (x.width !== y.width || x.height !== y.height) return -1;
    let n = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2]) ++n;
    }
    return n;
  }, [a, b]);
}

// The share of the picture's pixels that the visible canvas shows at their
// places in the 4:3 box (sampled at each pixel's centre).
async function shownOnScreen(page) {
  return page.evaluate(async (png) => {
    const img = new Image();
    img.src = png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 320;
    c.height = 200;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const want = g.getImageData(0, 0, 320, 200).data;
    const screen = document.getElementById('screen');
    const have = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const box = window.oddball.status().box;
    let same = 0;
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const sx = Math.floor(box.x + (x + 0.5) * box.width / 320);
        const sy = Math.floor(box.y + (y + 0.5) * box.height / 200);
        const i = (y * 320 + x) * 4, j = (sy * screen.width + sx) * 4;
        if (Math.abs(want[i] - have[j]) + Math.abs(want[i + 1] - have[j + 1]) + Math.abs(want[i + 2] - have[j + 2]) <= 12) ++same;
      }
    }
    return { same: same / 64000, aspect: box.width / box.height };
  }, (await page.evaluate(() => window.oddball.picture())).png);
}

const status = (page) => page.evaluate(() => window.oddball.status());

test('the web page plays the show', { timeout: 180000 }, async (t) => {
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: findChromium(), args: ['--mute-audio'] });
  t.after(async () => {
    await browser.close();
    server.close();
  });
  const errors = [];

  await t.test('started by a click, with sound, at the audio clock, and again after the end', async () => {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(base);
    await page.waitForFunction(() => window.oddball && window.oddball.status().state === 'ready', null, { timeout: 30000 });
    assert.match(await page.textContent('#overlay'), /click to start/);
    await page.click('#overlay');
    await page.waitForFunction(() => window.oddball.status().audio.flowing, null, { timeout: 10000 });
    const startedAt = Date.now() - 1000 * (await status(page)).audio.heardSeconds;

    const seen = [];
    for (const m of MOMENTS) {
      await page.waitForFunction((at) => {
        const s = window.oddball.status();
        return s.state !== 'playing' || s.audio.heardSeconds >= at;
      }, m.at, { timeout: (m.at + 20) * 1000, polling: 10 });
      const [s, shot] = await page.evaluate(() => [window.oddball.status(), window.oddball.picture()]);
      const wall = (Date.now() - startedAt) / 1000;
      assert.equal(s.state, 'playing', `${m.name}: the show is over`);
      seen.push({ ...m, status: s, shot, wall });
      // The frame shown is the one being heard when it was painted, and the
      // painting keeps up with the sound.
      const f = s.frame;
      assert.ok(f.seconds <= f.heardSeconds && f.heardSeconds < f.seconds + 2 * RETRACE,
        `${m.name}: the frame of ${f.seconds} s shown while ${f.heardSeconds} s was heard`);
      assert.ok(s.audio.heardSeconds - f.heardSeconds < 0.25, `${m.name}: the picture lags the sound`);
      assert.ok(Math.abs(wall - s.audio.heardSeconds) < 0.5, `${m.name}: ${s.audio.heardSeconds} s heard after ${wall} s`);
      for (const step of m.steps) assert.ok(s.events.some((e) => e.endsWith(' ' + step)), `${m.name}: no "${step}" yet`);
      // Before the last act the page keeps keys and clicks from the show.
      if (m === MOMENTS[0]) {
        await page.keyboard.press('Space');
        await page.mouse.click(400, 300);
      }
    }

    // The sound: the worklet runs at the card's rate and plays what it gets.
    const last = seen[seen.length - 1].status.audio;
    assert.equal(last.context, 'running');
    assert.equal(last.output, 'worklet');
    assert.equal(last.cardRate, 30870);
    assert.ok(last.played > seen[0].status.audio.played && last.received >= last.played);
    assert.ok(last.peak > 0.1, `peak level ${last.peak}`);
    assert.ok(last.side > 0.05, `left and right differ by at most ${last.side}`);
    assert.ok(last.underruns < 0.01 * last.played, `${last.underruns} frames of silence in ${last.played}`);

    // The pictures are the headless program's frames of the same retraces.
    const frames = headlessFrames(seen.map((m) => m.status.frame.seconds));
    assert.equal(frames.length, seen.length);
    for (let i = 0; i < seen.length; ++i) {
      assert.equal(await differingPixels(page, seen[i].shot.png, frames[i]), 0,
        `${seen[i].name}: retrace ${seen[i].shot.retrace} differs from the headless frame`);
    }
    // The canvas shows the last act's frame at 4:3.
    const screen = await shownOnScreen(page);
    assert.ok(Math.abs(screen.aspect - 4 / 3) < 0.01, `aspect ${screen.aspect}`);
    assert.ok(screen.same > 0.97, `only ${screen.same} of the picture is on the canvas`);

    // A key after the credits ends the show, and the page says so.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.oddball.status().state === 'ended', null, { timeout: 5000 });
    const end = await status(page);
    assert.equal(end.exitCode, 0);
    const key = end.events.find((e) => e.endsWith(' key'));
    assert.ok(key && parseFloat(key) > 27 && end.events.at(-1).endsWith(' exit 0'), key);
    sameTraceUntil(end.events, [], parseFloat(key));
    assert.match(await page.textContent('#overlay'), /the end/);
    assert.ok(await page.isVisible('#overlay'));

    // A click plays it again from the start, with sound.
    await page.click('#overlay');
    await page.waitForFunction(() => window.oddball.status().audio.heardSeconds >= 1, null, { timeout: 10000 });
    const again = await status(page);
    assert.equal(again.run, 2);
    assert.ok(again.virtualSeconds < 3 && again.frame.retrace > 0 && again.frame.seconds < 2, JSON.stringify(again.frame));
    assert.ok(!again.events.some((e) => e.endsWith(' exit 0')), 'the trace still has the last play');
    await page.close();
  });

  // Without sound the real clock paces the show; ?silent hands the program
  // the tail N, which it plays in its own silent timing.
  for (const c of [{ query: '?autostart', click: false, words: [] }, { query: '?silent', click: true, words: ['N'] }]) {
    await t.test(`${c.query} plays without sound at the real clock`, async () => {
      const page = await browser.newPage({ viewport: { width: 400, height: 300 } });
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(base + c.query);
      await page.waitForFunction((want) => window.oddball && window.oddball.status().state === want,
        c.click ? 'ready' : 'playing', { timeout: 30000 });
      if (c.click) await page.click('#overlay');
      const t0 = Date.now();
      await page.waitForTimeout(3000);
      const s = await status(page);
      const wall = (Date.now() - t0) / 1000;
      assert.equal(s.state, 'playing');
      assert.equal(s.audio.context, 'none');
      assert.ok(Math.abs(s.virtualSeconds - wall) < 0.5, `${s.virtualSeconds} s of show after ${wall} s`);
      assert.ok(s.frame.retrace > 0 && !(await page.isVisible('#overlay')));
      sameTraceUntil(s.events, c.words, s.virtualSeconds - 0.1);
      await page.close();
    });
  }

  assert.deepEqual(errors, []);
});

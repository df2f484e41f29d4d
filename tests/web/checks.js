// The web page's checks, the same in every engine: started by a click (or a
// tap), it shows the eyes, the title and the last act at their times on the
// audio clock, frame for frame as the headless program draws them, plays the
// song through its audio worklet, and ends on a key after the credits, not on
// one before, with the headless program's trace; a click plays it again.
// ?autostart plays at once and ?silent in silent mode, both paced by the real
// clock. No page error and no console error anywhere.
//
// ODDBALL_SITE: the built page (default build-web/site); ODDBALL_BIN: the
// native program, for the headless frames (default build/src/oddball);
// ODDBALL_PAGE_FILE: the page as one file (default build-web/oddball.html).
'use strict';

const assert = require('node:assert/strict');
const { execFile, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const repo = path.resolve(__dirname, '../..');
const site = path.resolve(repo, process.env.ODDBALL_SITE || 'build-web/site');
const pageFile = path.resolve(repo, process.env.ODDBALL_PAGE_FILE || 'build-web/oddball.html');
const program = path.resolve(repo, process.env.ODDBALL_BIN || 'build/src/oddball');
const RETRACE = (800 * 449) / 25175000;   // seconds between two retraces of mode 13h: its dots over the dot clock

// The three moments checked, on the show's clock: the eyes before the first
// page, the finished title, and the last act after the credits.
const MOMENTS = [
  { name: 'the eyes', at: 3.3, steps: ['step 5 blinkEyes'] },
  { name: 'the title', at: 17.0, steps: ['step 14 revealTitle'] },
  { name: 'the last act', at: 31.0, steps: ['step 25 fadeOutAndClear', 'animation'] },
];

// The page's folder on 127.0.0.1, at a free port. `first`: a script that
// runs in each HTML page before any of the page's own (the way to change a
// page's browser that every engine's driver has).
function serve(root = site, { first = '' } = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    const file = path.join(root, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root)) return res.writeHead(403).end();
    fs.readFile(file, (err, data) => {
      if (err) return res.writeHead(404).end();
      if (first && file.endsWith('.html')) data = data.toString().replace('<head>', `<head>\n<script>${first}</script>`);
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' }).end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.base = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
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

// Runs `fn(arg)` in the page every 10 ms until it returns something true,
// and returns that; fails after `ms`, saying what the page was doing. Each
// try is one call, so what it returns is of the moment the condition held;
// the waiting is here, not on the page's timers (which a browser may slow).
async function waitUntil(page, fn, arg, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await page.call(fn, arg);
    if (v) return v;
    if (Date.now() > end) {
      const now = await page.call(() => ({
        visibility: document.visibilityState,
        status: window.oddball ? (({ events, ...rest }) => rest)(window.oddball.status()) : null,
      }));
      throw new Error(`waited ${ms} ms for ${String(fn).replace(/\s+/g, ' ')}; the page: ${JSON.stringify(now)}`);
    }
    await new Promise((r) => setTimeout(r, 10));
  }
}

const status = (page) => page.call(() => window.oddball.status());
const overlay = (page) => page.call(() => {
  const o = document.getElementById('overlay');
  return { text: o.textContent, visible: !o.hidden && o.getClientRects().length > 0 };
});

// Decodes two PNG data URLs in the page and counts the pixels that differ.
function differingPixels(page, a, b) {
  return page.call(async (a, b) => {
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
  }, a, b);
}

// The share of the picture's pixels that the shown canvas holds at their
// places in the 4:3 box (sampled at each pixel's centre), and whether the
// canvas lies in the box on the page. The browser enlarges the canvas to the
// box: it holds the 320 x 200 picture, or the picture already enlarged. Read
// two animation frames after the call, the picture and the canvas in one
// task, so that both are of the same painting.
function readShown(page) {
  return page.call(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
    const png = window.oddball.picture().png;
    const s = window.oddball.status(), box = s.box;
    const screen = document.getElementById(s.screen);
    const copy = document.createElement('canvas');
    copy.width = screen.width;
    copy.height = screen.height;
    const cg = copy.getContext('2d');
    cg.drawImage(screen, 0, 0);
    const have = cg.getImageData(0, 0, copy.width, copy.height).data;
    const img = new Image();
    img.src = png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = 320;
    c.height = 200;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const want = g.getImageData(0, 0, 320, 200).data;
    let same = 0;
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const sx = Math.floor((x + 0.5) * copy.width / 320), sy = Math.floor((y + 0.5) * copy.height / 200);
        const i = (y * 320 + x) * 4, j = (sy * copy.width + sx) * 4;
        if (Math.abs(want[i] - have[j]) + Math.abs(want[i + 1] - have[j + 1]) + Math.abs(want[i + 2] - have[j + 2]) <= 12) ++same;
      }
    }
    const r = screen.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    const placed = [r.left, r.top, r.width, r.height].map((v) => Math.round(v * ratio));
    return { same: same / 64000, aspect: box.width / box.height, canvas: [screen.width, screen.height],
      placed, box: [box.x, box.y, box.width, box.height] };
  });
}

// The page may choose the next picture between a painting and the read (it
// also chooses in timers while the show waits), and a moving last act then
// differs from it in a few per cent of the pixels: the best of three reads.
async function shownOnScreen(page) {
  let best = null;
  for (let i = 0; i < 3 && !(best && best.same > 0.97); ++i) {
    const r = await readShown(page);
    if (!best || r.same > best.same) best = r;
  }
  return best;
}

// What went wrong on a page: what the driver saw (page errors, console
// errors and warnings) and what the page gathered itself.
async function pageErrors(page) {
  const own = await page.call(() => window.oddballErrors);
  assert.ok(Array.isArray(own), 'the page gathers no errors of its own (window.oddballErrors)');
  return [...page.errors(), ...own];
}

// Fails on any error; a warning passes only if it is the one Chromium gives
// for the script processor, and only where the page played through one, or
// the one it gives when a page asks for WebGL that runs on the CPU, and only
// where the page then declined it.
async function noErrors(page, { scriptProcessor = false } = {}) {
  const declinedWebGl = await page.call(() => window.oddball.status().sharpBy === 'program');
  const bad = (await pageErrors(page)).filter((e) =>
    !(scriptProcessor && /^console warning: .*ScriptProcessorNode is deprecated/.test(e)) &&
    !(declinedWebGl && /^console warning: .*Automatic fallback to software WebGL has been deprecated/.test(e)));
  assert.deepEqual(bad, []);
}

// The show with sound, from a click (or a tap) to the end and a second play.
// What depends on how the sound starts (the sound's clock against the wall
// clock, the silence played) is checked last, in a subtest of its own, so
// that it is told apart from the rest. `output`: the audio output the page
// is to play through, and `fallback`, what it is to say of it.
async function playsWithSound(t, browser, url, { phone = false, width = 800, height = 600, output = 'worklet',
  fallback = '' } = {}) {
  const page = await browser.newPage({ width, height, phone });
  const clock = [];   // what went wrong with the sound's clock
  try {
    await page.goto(url);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    assert.match((await overlay(page)).text, phone ? /tap to start/ : /click to start/);
    if (phone) await page.tap(width / 2, height / 2);
    else await page.click('#overlay');
    const startedAt = await waitUntil(page, () => {
      const a = window.oddball.status().audio;
      return a.flowing && performance.now() / 1000 - a.heardSeconds;
    }, null, 10000);

    const seen = [];
    for (const m of MOMENTS) {
      const { s, shot, now } = await waitUntil(page, (at) => {
        const s = window.oddball.status();
        if (s.state === 'playing' && !(s.audio.heardSeconds >= at)) return null;
        return { s, shot: window.oddball.picture(), now: performance.now() / 1000 };
      }, m.at, (m.at + 20) * 1000);
      const wall = now - startedAt;
      assert.equal(s.state, 'playing', `${m.name}: the show is over`);
      seen.push({ ...m, status: s, shot, wall });
      // The frame shown is the one being heard when it was chosen: its
      // retrace is the last at or before the second heard then, less than one
      // retrace before it. Both are virtual times of the same choice, so a
      // busy machine cannot move them apart. And the painting keeps up with
      // the sound.
      const f = s.frame;
      assert.ok(f.seconds <= f.heardSeconds && f.heardSeconds < f.seconds + RETRACE,
        `${m.name}: the frame of retrace ${f.retrace} (${f.seconds} s) shown while ${f.heardSeconds} s was heard, ` +
        `${((f.heardSeconds - f.seconds) / RETRACE).toFixed(2)} retraces after it`);
      assert.ok(s.audio.heardSeconds - f.heardSeconds < 0.25, `${m.name}: the picture lags the sound`);
      assert.ok(f.heardSeconds <= s.audio.heardSeconds + 0.005,
        `${m.name}: the frame was chosen for ${f.heardSeconds} s, ahead of the ${s.audio.heardSeconds} s heard`);
      if (!(Math.abs(wall - s.audio.heardSeconds) < 0.5)) clock.push(`${m.name}: ${s.audio.heardSeconds} s heard after ${wall} s`);
      for (const step of m.steps) assert.ok(s.events.some((e) => e.endsWith(' ' + step)), `${m.name}: no "${step}" yet`);
    }

    // The sound: the output runs at the card's rate (or converts from it)
    // and plays what it gets, saying why where it is not the worklet.
    const last = seen[seen.length - 1].status.audio;
    assert.equal(last.context, 'running');
    assert.equal(last.output, output);
    assert.equal(last.cardRate, 30870);
    assert.equal(last.sampleRate !== 30870, output === 'buffers', `a context at ${last.sampleRate} Hz plays ${output}`);
    assert.match(last.fallback, fallback ? new RegExp(fallback) : /^$/);
    if (fallback) assert.match(seen[0].status.note, new RegExp(fallback));
    if (output === 'buffers') await buffersBackToBack(page);
    t.diagnostic(`${output} at ${last.sampleRate} Hz: ${last.played} frames played, ${last.underruns} of silence`);
    assert.ok(last.played > seen[0].status.audio.played && last.received >= last.played);
    assert.ok(last.peak > 0.1, `peak level ${last.peak}`);
    assert.ok(last.side > 0.05, `left and right differ by at most ${last.side}`);
    if (!(last.underruns < 0.01 * last.played)) clock.push(`${last.underruns} frames of silence in ${last.played}`);
    // Whatever the start did, from the first moment checked to the last the
    // sound keeps time with the wall clock and plays without gaps.
    const first = seen[0], latest = seen[seen.length - 1];
    const heard = latest.status.audio.heardSeconds - first.status.audio.heardSeconds, wall = latest.wall - first.wall;
    assert.ok(Math.abs(heard - wall) < 0.25, `${heard} s heard in ${wall} s`);
    const silence = last.underruns - first.status.audio.underruns, played = last.played - first.status.audio.played;
    assert.ok(silence < 0.01 * played, `${silence} frames of silence in ${played}`);

    // The pictures are the headless program's frames of the same retraces.
    const frames = headlessFrames(seen.map((m) => m.status.frame.seconds));
    assert.equal(frames.length, seen.length);
    for (let i = 0; i < seen.length; ++i) {
      assert.equal(await differingPixels(page, seen[i].shot.png, frames[i]), 0,
        `${seen[i].name}: retrace ${seen[i].shot.retrace} differs from the headless frame`);
    }
    // The canvas shows the last act's frame at 4:3, at the screen's own pixels.
    const screen = await shownOnScreen(page);
    assert.ok(Math.abs(screen.aspect - 4 / 3) < 0.01, `aspect ${screen.aspect}`);
    assert.ok(screen.same > 0.97, `only ${screen.same} of the picture is on the canvas`);
    assert.deepEqual(screen.placed, screen.box, 'the canvas is not where the program placed it');
    if (phone) assert.equal(screen.canvas[0], 3 * width, `a canvas of ${screen.canvas} on a phone of scale 3`);

    // A key (a tap) after the credits ends the show, and the page says so.
    if (phone) await page.tap(width / 2, height / 2);
    else await page.press('Space');
    await waitUntil(page, () => window.oddball.status().state === 'ended', null, 5000);
    const end = await status(page);
    assert.equal(end.exitCode, 0);
    const key = end.events.find((e) => e.endsWith(' key'));
    const lastAct = end.events.find((e) => e.endsWith(' animation'));
    assert.ok(lastAct && key && parseFloat(key) > parseFloat(lastAct) && end.events.at(-1).endsWith(' exit 0'),
      `${key} after ${lastAct}`);
    sameTraceUntil(end.events, [], parseFloat(key));
    const o = await overlay(page);
    assert.match(o.text, /the end/);
    assert.ok(o.visible);

    // A click (a tap) plays it again from the start, with sound.
    if (phone) await page.tap(width / 2, height / 2);
    else await page.click('#overlay');
    await waitUntil(page, () => window.oddball.status().audio.heardSeconds >= 1, null, 10000);
    const again = await status(page);
    assert.equal(again.run, 2);
    assert.ok(again.virtualSeconds < 3 && again.frame.retrace > 0 && again.frame.seconds < 2, JSON.stringify(again.frame));
    assert.ok(!again.events.some((e) => e.endsWith(' exit 0')), 'the trace still has the last play');
    await noErrors(page);
  } finally {
    await page.close();
  }
  await t.test('the sound kept time with the wall clock from its start', () => assert.deepEqual(clock, []));
}

// Without sound the real clock paces the show; ?silent hands the program
// the tail N, which it plays in its own silent timing.
const QUERIES = [{ query: '?autostart', click: false, words: [] }, { query: '?silent', click: true, words: ['N'] }];

async function playsWithoutSound(browser, base, c) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.goto(base + c.query);
    await waitUntil(page, (want) => window.oddball && window.oddball.status().state === want,
      c.click ? 'ready' : 'playing', 30000);
    if (c.click) await page.click('#overlay');
    const t0 = await page.call(() => performance.now());
    const { s, wall } = await page.call(async (t0) => {
      await new Promise((r) => setTimeout(r, 3000));
      return { s: window.oddball.status(), wall: (performance.now() - t0) / 1000 };
    }, t0);
    assert.equal(s.state, 'playing');
    assert.equal(s.audio.context, 'none');
    assert.ok(Math.abs(s.virtualSeconds - wall) < 0.5, `${s.virtualSeconds} s of show after ${wall} s`);
    assert.ok(s.frame.retrace > 0 && !(await overlay(page)).visible);
    sameTraceUntil(s.events, c.words, s.virtualSeconds - 0.1);
    await noErrors(page);
  } finally {
    await page.close();
  }
}

// A sound output slow to start (the sound server's sink suspended from
// before the click until `lateMs` after it): the sound begins at least that
// late, the page waits for it rather than dropping any of it, says that the
// sound is starting while it waits, the picture never stands still for more
// than 100 ms beyond what the show itself holds, and no note is left up once
// the sound plays.
async function lateSound(t, browser, base, lateMs = 1500) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.goto(base);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    // At every animation frame, once the sound is heard, the two ways the
    // picture stands still longer than the show's own picture does: the
    // clock heard stepping back (the picture holds, never rewinds, until the
    // sound is past it again: how long since the clock was last at its
    // furthest), and a picture shown past its time (how far the sound is
    // past the moment the next one was due). The show opens on a black
    // screen, so how often the shown frame itself changes says nothing
    // about what is seen. Also the longest time between two animation
    // frames, the notes shown before the sound began and those still up
    // 1.5 s after. The sound begins when the output says it has played some.
    await page.call(() => {
      const w = window.lateSound = { held: 0, heldAt: 0, late: 0, lateAt: 0, gap: 0, soundAt: 0, noteBefore: [],
        noteAfter: [], samples: 0 };
      let furthest = -Infinity, furthestAt = 0, lastStep = 0;
      const note = document.getElementById('note');
      const step = () => {
        const now = performance.now(), s = window.oddball.status();
        if (s.audio.played > 0 && !w.soundAt) w.soundAt = now;
        const heard = s.audio.heardSeconds;
        if (s.state === 'playing' && w.soundAt && heard !== null) {
          if (lastStep) w.gap = Math.max(w.gap, now - lastStep);
          lastStep = now;
          if (heard >= furthest) {
            furthest = heard;
            furthestAt = now;
          } else if (now - furthestAt > w.held) {
            w.held = now - furthestAt;
            w.heldAt = now - w.soundAt;
          }
          const late = s.frame.changesAt === null ? 0 : (heard - s.frame.changesAt) * 1000;
          if (late > w.late) {
            w.late = late;
            w.lateAt = now - w.soundAt;
          }
          ++w.samples;
        }
        const up = note && note.textContent.trim() !== '' && !note.hidden && Number(getComputedStyle(note).opacity) > 0.01;
        if (up && !w.soundAt && !w.noteBefore.includes(note.textContent.trim())) w.noteBefore.push(note.textContent.trim());
        if (w.soundAt && now - w.soundAt > 1500 && up) w.noteAfter.push(note.textContent.trim());
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    await browser.pulse.hold();
    const clickedAt = await page.call(() => performance.now());
    const release = new Promise((r) => setTimeout(r, lateMs)).then(() => browser.pulse.release());
    try {
      await page.click('#overlay');
    } finally {
      await release;
    }
    await waitUntil(page, () => window.oddball.status().audio.played > 0, null, 15000);
    // Four seconds of show, waited out here, not on the page's timers.
    await new Promise((r) => setTimeout(r, 4000));
    const r = await page.call(() => ({ ...window.lateSound, s: window.oddball.status() }));
    const late = r.soundAt - clickedAt;
    t.diagnostic(`the sound began ${Math.round(late)} ms after the click; the clock heard held the picture for at most ` +
      `${Math.round(r.held)} ms, a picture was shown at most ${Math.round(r.late)} ms past its time; ` +
      `animation frames at most ${Math.round(r.gap)} ms apart; notes while late: ${JSON.stringify(r.noteBefore)}`);
    assert.ok(late >= lateMs, `the sound began ${Math.round(late)} ms after the click: it was not held back`);
    assert.equal(r.s.state, 'playing');
    assert.equal(r.s.audio.dropped, 0, `${r.s.audio.dropped} frames of sound dropped`);
    assert.ok(r.samples > 100, `only ${r.samples} animation frames of show`);
    // (The longest gap between two animation frames tells a page that stood
    // still from a browser that did.)
    assert.ok(r.held <= 100, `the clock heard stepped back and held the picture for ${Math.round(r.held)} ms, ` +
      `${Math.round(r.heldAt)} ms after the sound began (animation frames at most ${Math.round(r.gap)} ms apart)`);
    assert.ok(r.late <= 100, `a picture was shown ${Math.round(r.late)} ms past its time, ` +
      `${Math.round(r.lateAt)} ms after the sound began (animation frames at most ${Math.round(r.gap)} ms apart)`);
    assert.ok(r.noteBefore.some((n) => /starting the sound/.test(n)),
      `no note that the sound is starting while it was late, only ${JSON.stringify(r.noteBefore)}`);
    assert.deepEqual([...new Set(r.noteAfter)], [], 'a note stays up while the sound plays');
    await noErrors(page);
  } finally {
    await page.close();
  }
}

// The sharp shader, which the page keeps for a GPU and so never runs on a
// machine without one, run here on the CPU's WebGL, which one page is made to
// take for a GPU's (the renderer's name hidden, the performance caveat
// waived): it draws what the program's own sharp enlargement draws at the
// same place, in a page beside it whose program enlarges. At 1000 x 700 the
// place is 933 x 700, whole multiples 2 across and 3 down, so that a wrong or
// swapped multiple, or a wrong size, shows along every edge of the picture.
// The two pages run on their own clocks, so they are compared on the first
// picture (not a black one) that both show at once.
async function sharpShader(browser, base) {
  const size = { width: 1000, height: 700 };
  const gpu = await browser.newPage(size), cpu = await browser.newPage(size);
  try {
    await gpu.beforeLoad(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, attributes) {
        const asked = type === 'webgl' ? { ...attributes, failIfMajorPerformanceCaveat: false } : attributes;
        return getContext.call(this, type, asked);
      };
      const getExtension = WebGLRenderingContext.prototype.getExtension;
      WebGLRenderingContext.prototype.getExtension = function (name) {
        return name === 'WEBGL_debug_renderer_info' ? null : getExtension.call(this, name);
      };
    });
    await Promise.all([gpu.goto(base + '?autostart'), cpu.goto(base + '?autostart')]);
    for (const p of [gpu, cpu]) {
      await waitUntil(p, () => window.oddball && window.oddball.status().state === 'playing', null, 30000);
    }
    const [g, c] = [await status(gpu), await status(cpu)];
    assert.equal(g.sharpBy, 'shader', 'the page did not take the CPU\'s WebGL');
    assert.equal(c.sharpBy, 'program');
    assert.deepEqual([g.box.x, g.box.y, g.box.width, g.box.height, g.box.across, g.box.down], [33, 0, 933, 700, 2, 3]);
    assert.deepEqual(c.box, { ...g.box, handedWidth: 933, handedHeight: 700, stretch: 'none' });
    // The picture and the canvas it was drawn on, read in one task (the page
    // draws a picture as it chooses it; a page in the background gets no
    // animation frames to wait for).
    const read = (page) => page.call(() => {
      const s = window.oddball.status(), screen = document.getElementById(s.screen);
      return { picture: window.oddball.picture().png, canvas: screen.toDataURL('image/png'), screen: s.screen,
        size: [screen.width, screen.height], seconds: s.frame.seconds };
    });
    let compared = null;
    for (const until = Date.now() + 60000; !compared && Date.now() < until;) {
      const [a, b] = await Promise.all([read(gpu), read(cpu)]);
      if (a.picture !== b.picture) continue;
      const r = await cpu.call(async (a, b) => {
        const pixels = async (url) => {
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
        const [x, y] = [await pixels(a), await pixels(b)];
        if (x.width !== y.width || x.height !== y.height) return { size: [x.width, x.height, y.width, y.height] };
        let lit = 0, differ = 0, most = 0, at = -1;
        for (let i = 0; i < x.data.length; i += 4) {
          if (y.data[i] + y.data[i + 1] + y.data[i + 2] > 0) ++lit;
          const d = Math.max(...[0, 1, 2].map((k) => Math.abs(x.data[i + k] - y.data[i + k])));
          if (d > 2) ++differ;
          if (d > most) [most, at] = [d, i / 4];
        }
        return { lit, differ, most, at: [at % x.width, Math.floor(at / x.width)] };
      }, a.canvas, b.canvas);
      if (r.lit > 1000) compared = { ...r, a, b };
    }
    assert.ok(compared, 'the two pages never showed one picture (other than black) at once');
    const { a, b } = compared;
    assert.equal(a.screen, 'sharp');
    assert.notEqual(b.screen, 'sharp');
    assert.deepEqual([a.size, b.size], [[933, 700], [933, 700]]);
    assert.equal(compared.differ, 0, `the shader's picture of ${a.seconds} s differs from the program's in ` +
      `${compared.differ} pixels, by up to ${compared.most} at ${compared.at}`);
    // The warnings of a software WebGL that is used, and of its reading back here.
    const bad = (await pageErrors(gpu)).filter((e) =>
      !/Automatic fallback to software WebGL has been deprecated|GPU stall due to ReadPixels/.test(e));
    assert.deepEqual(bad, []);
    await noErrors(cpu);
  } finally {
    await gpu.close();
    await cpu.close();
  }
}

// A sound output that never starts (the sink suspended for good): the
// page says the sound is starting, then that the show plays without it,
// and plays it silently on the real clock.
async function neverSound(browser, base) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.goto(base);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    await browser.pulse.hold();
    await page.click('#overlay');
    await waitUntil(page, () => window.oddball.status().note.includes('starting the sound'), null, 3000);
    await waitUntil(page, () => window.oddball.status().note.includes('plays without'), null, 10000);
    const t0 = await page.call(() => ({ s: window.oddball.status(), now: performance.now() }));
    await new Promise((r) => setTimeout(r, 2000));
    const t1 = await page.call(() => ({ s: window.oddball.status(), now: performance.now() }));
    const show = t1.s.virtualSeconds - t0.s.virtualSeconds, wall = (t1.now - t0.now) / 1000;
    assert.equal(t1.s.state, 'playing');
    assert.equal(t1.s.audio.flowing, false);
    assert.ok(Math.abs(show - wall) < 0.25, `${show} s of show in ${wall} s`);
    assert.ok(t1.s.frame.retrace > t0.s.frame.retrace, 'the picture does not move');
    await noErrors(page);
  } finally {
    await browser.pulse.release();
    await page.close();
  }
}

// On an origin that is not secure (a name other than localhost, over plain
// http) browsers give no audio worklet: the script processor plays the same
// ring. Chromium warns that script processors are deprecated; that warning,
// and only it, is not an error here.
async function playsWithScriptProcessor(browser, url) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.goto(url);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    assert.equal(await page.call(() => window.isSecureContext), false, `${url} is a secure origin`);
    await page.click('#overlay');
    const s = await waitUntil(page, () => {
      const s = window.oddball.status();
      return s.audio.flowing && s.audio.heardSeconds >= 2 && s;
    }, null, 15000);
    assert.equal(s.audio.output, 'script');
    assert.equal(s.audio.context, 'running');
    assert.ok(s.audio.peak > 0.05, `peak level ${s.audio.peak}`);
    assert.ok(s.frame.retrace > 0 && s.frame.seconds <= s.frame.heardSeconds, JSON.stringify(s.frame));
    await noErrors(page, { scriptProcessor: true });
  } finally {
    await page.close();
  }
}

// One key rule, DOS's: a key pressed during the credits waits in the BIOS
// buffer and ends the show as the last act begins. The page's own gestures
// (the click that starts it, F and a double click for full screen) are no
// keys of the show, nor is a key held with Ctrl, Alt or Meta (the browser's
// shortcuts). Headless, the window (SDL's dummy drivers, in real time beside
// the page, with the same keys: see tests/host/window) and the page end at
// the same virtual time.
async function keyDuringTheCredits(browser, base) {
  const traceOf = (args, env) => new Promise((resolve, reject) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oddball-web-'));
    const file = path.join(dir, 'trace.txt');
    execFile(program, [...args, '--key-at', '20', '--trace', file], { timeout: 90000, env: { ...process.env, ...env } },
      (err, stdout, stderr) => {
        const lines = err ? null : fs.readFileSync(file, 'utf8').trim().split('\n');
        fs.rmSync(dir, { recursive: true, force: true });
        if (err) reject(new Error(`${args.join(' ')}: ${err.message} ${stderr}`)); else resolve(lines);
      });
  });
  const headless = traceOf(['--headless'], {});
  const windowed = traceOf([], { SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' });
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.goto(base);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    await page.click('#overlay');
    await waitUntil(page, () => window.oddball.status().virtualSeconds >= 4, null, 15000);
    await page.press('f');
    await page.doubleClickAt(200, 150);
    for (const modifier of ['Control', 'Alt', 'Meta']) await page.pressWith(modifier, 'x');
    await waitUntil(page, () => window.oddball.status().virtualSeconds >= 20, null, 30000);
    await page.press('Space');
    const events = (await waitUntil(page, () => {
      const s = window.oddball.status();
      return s.state === 'ended' && s;
    }, null, 20000)).events;
    const keys = events.filter((e) => e.endsWith(' key'));
    assert.equal(keys.length, 1, `keys of the show: ${keys}`);
    const pressed = parseFloat(keys[0]);
    assert.ok(pressed >= 20 && pressed < 20.5, keys[0]);
    sameTraceUntil(events, [], pressed);
    // From the key on the three traces are the same lines: the last act's
    // first pass, and the end at the same virtual time.
    const after = (lines) => lines.filter((l) => parseFloat(l) > 20.5);
    const [h, w] = [await headless, await windowed];
    // The key waited: the show ends within its first pass, as the last act begins.
    const begins = h.find((l) => l.endsWith(' animation'));
    assert.ok(begins && h.at(-1).endsWith(' exit 0') && parseFloat(h.at(-1)) - parseFloat(begins) < 0.1,
      `the headless show ends at '${h.at(-1)}', its last act begins at '${begins}'`);
    assert.deepEqual(after(events), after(h));
    assert.deepEqual(after(w), after(h));
    await noErrors(page);
  } finally {
    await page.close();
  }
}

// ?inspect: the view of the card, the song and the colours to the right of
// the picture (below it on a phone held upright), drawn (its headings in
// their amber), where the program placed it, the picture in the rest; I
// hides it and gives the picture the whole page back, and the show runs on
// as headless runs it.
async function viewBeside(browser, base, { phone = false } = {}) {
  const page = await browser.newPage(phone ? { width: 390, height: 844, phone: true } : { width: 1200, height: 600 });
  try {
    await page.goto(base + '?autostart&inspect');
    await waitUntil(page, () => window.oddball && window.oddball.status().frame.retrace > 350, null, 30000);
    const read = () => page.call(() => {
      const s = window.oddball.status(), view = document.getElementById('view');
      const r = view.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      const g = document.createElement('canvas');
      g.width = view.width;
      g.height = view.height;
      const c = g.getContext('2d');
      c.drawImage(view, 0, 0);
      const d = c.getImageData(0, 0, g.width, 14).data;
      let amber = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] === 240 && d[i + 1] === 176 && d[i + 2] === 64) ++amber;
      return { s, hidden: view.hidden, amber, placed: [r.left, r.top, r.width, r.height].map((v) => Math.round(v * ratio)) };
    });
    const on = await read();
    const v = on.s.view, box = on.s.box;
    assert.ok(v.shown && !on.hidden, 'the view is not shown with ?inspect');
    assert.deepEqual(on.placed, [v.x, v.y, v.width, v.height], 'the view is not where the program placed it');
    assert.ok(v.width % 240 === 0 && v.width / 240 === v.height / 480, `the view is ${v.width}x${v.height}`);
    if (phone) assert.ok(v.y >= box.y + box.height, `the view at ${v.y} is not below the picture (${box.y} + ${box.height})`);
    else assert.ok(v.x >= box.x + box.width, `the view at ${v.x} overlaps the picture (${box.x} + ${box.width})`);
    assert.ok(on.amber > 40, `the view's headings show ${on.amber} amber pixels`);
    await page.press('i');
    await waitUntil(page, () => !window.oddball.status().view.shown, null, 5000);
    const off = await read();
    assert.ok(off.hidden, 'the view is still on the page after I');
    const page_ = await page.call(() => Math.round(window.innerWidth * (window.devicePixelRatio || 1)));
    const b = off.s.box;
    if (!phone) {
      assert.ok(Math.abs(2 * b.x + b.width - page_) <= 1 && b.x > box.x,
        `the picture at ${b.x} + ${b.width} is not in the middle of the page's ${page_} once the view went`);
    } else {
      assert.ok(b.y > box.y, `the picture stayed at ${b.y} once the view below it went`);
    }
    const s = await waitUntil(page, () => window.oddball.status().virtualSeconds >= 8 && window.oddball.status(), null, 15000);
    sameTraceUntil(s.events, [], s.virtualSeconds - 0.1);
    await noErrors(page);
  } finally {
    await page.close();
  }
}

// A flag of the query is on with no value, 1 or true, off with 0 or false
// (or absent); any other value is off and named in the page's note.
async function queryFlags(browser, base) {
  const cases = [
    ['?silent', true, false], ['?silent=1', true, false], ['?silent=true', true, false],
    ['?silent=0', false, false], ['?silent=false', false, false], ['?silent=yes', false, false, '?silent=yes'],
    ['?autostart=0', false, false], ['?autostart=TRUE', false, true], ['?autostart=2', false, false, '?autostart=2'],
  ];
  for (const [query, silent, autostart, named] of cases) {
    const page = await browser.newPage({ width: 400, height: 300 });
    try {
      await page.goto(base + query);
      const s = await waitUntil(page, () => window.oddball && window.oddball.status().state !== 'loading' &&
        window.oddball.status(), null, 30000);
      assert.deepEqual([s.silent, s.autostart, s.state], [silent, autostart, autostart ? 'playing' : 'ready'], query);
      if (named) assert.ok(s.note.includes(named), `${query}: the note says "${s.note}"`);
      else assert.equal(s.note, '', query);
      await noErrors(page);
    } finally {
      await page.close();
    }
  }
}

// A context held back by the browser (a wrapper around it here): one that
// runs `ms` after the click is waited for, with a note while it takes long
// that goes once it runs, and none of the sound is dropped; one that never
// runs (ms < 0) leaves the show playing silently on the real clock, saying so.
async function heldSound(browser, base, ms) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.beforeLoad((ms) => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(o) {
          super(o);
          this.held = true;
          super.suspend();
          if (ms >= 0) setTimeout(() => { this.held = false; super.resume(); }, ms);
        }
        resume() { return this.held ? Promise.resolve() : super.resume(); }
      };
    }, ms);
    await page.goto(base);
    await waitUntil(page, () => window.oddball && window.oddball.status().state === 'ready', null, 30000);
    await page.click('#overlay');
    const t0 = await page.call(() => performance.now());
    const waiting = await waitUntil(page, () => {
      const s = window.oddball.status();
      return s.note.includes('starting the sound') && s;
    }, null, 3000);
    assert.ok(waiting.virtualSeconds < 0.1, `the show went on to ${waiting.virtualSeconds} s before its sound`);
    if (ms >= 0) {
      const s = await waitUntil(page, () => window.oddball.status().audio.heardSeconds >= 3 && window.oddball.status(), null, 10000);
      const wall = (await page.call(() => performance.now()) - t0) / 1000;
      assert.equal(s.note, '');
      assert.equal(s.audio.dropped, 0, `${s.audio.dropped} frames of sound dropped`);
      assert.ok(Math.abs(wall - ms / 1000 - s.audio.heardSeconds) < 0.5, `${s.audio.heardSeconds} s heard ${wall} s after the click`);
    } else {
      await waitUntil(page, () => window.oddball.status().note.includes('plays without'), null, 10000);
      const { s, wall } = await page.call(async () => {
        const t1 = performance.now();
        await new Promise((r) => setTimeout(r, 2000));
        return { s: window.oddball.status(), wall: (performance.now() - t1) / 1000 };
      });
      assert.equal(s.state, 'playing');
      assert.equal(s.audio.flowing, false);
      assert.ok(s.virtualSeconds > wall - 0.5 && s.virtualSeconds < wall + 0.6, `${s.virtualSeconds} s of show`);
    }
    await noErrors(page);
  } finally {
    await page.close();
  }
}

// A browser without WebAssembly SIMD (here one whose WebAssembly.validate
// refuses every module, the page's SIMD probe among them) is told so, and the
// program is never fetched.
async function withoutSimd(browser, base) {
  const page = await browser.newPage({ width: 400, height: 300 });
  try {
    await page.beforeLoad(() => { WebAssembly.validate = () => false; });
    await page.goto(base);
    const s = await waitUntil(page, () => window.oddball && window.oddball.status().state === 'failed' && {
      said: document.getElementById('overlay').textContent,
      fetched: performance.getEntriesByType('resource').map((r) => r.name),
    }, null, 30000);
    assert.match(s.said, /does not run WebAssembly SIMD/);
    assert.ok(!s.fetched.some((name) => name.endsWith('.wasm')), `fetched ${s.fetched.join(', ')}`);
    assert.equal(await page.call(() => window.oddball.status().virtualSeconds), 0);
  } finally {
    await page.close();
  }
}

// A browser that runs no audio context at a rate asked for (here one whose
// AudioContext throws as such a browser's does), which the page meets with a
// context at the browser's own rate. Every buffer source started is noted
// in window.oddballStarts: [when, duration, the context's time then].
function refuseRates() {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(options) {
      if (options && options.sampleRate !== undefined) {
        throw new DOMException(`no audio context at ${options.sampleRate} Hz`, 'NotSupportedError');
      }
      super(options);
      window.oddballContext = this;
    }
  };
  const starts = window.oddballStarts = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
    starts.push([when, this.buffer.duration, this.context.currentTime]);
    return start.call(this, when, ...rest);
  };
}

// The buffers the page played through the browser's rate conversion: each
// started ahead of the context's time, where the one before it ends or after
// a gap that the page counted as silence; and what the page reported played
// is what the context's clock has played of them, as of its last report.
async function buffersBackToBack(page) {
  const { starts, now, a } = await page.call(() => ({ starts: window.oddballStarts,
    now: window.oddballContext.currentTime, a: window.oddball.status().audio }));
  assert.ok(starts.length > 1000, `${starts.length} buffers started`);
  const wrong = [];
  let gaps = 0, silence = 0, played = 0;
  for (let i = 0; i < starts.length; ++i) {
    const [when, duration, then] = starts[i];
    if (!(when > then)) wrong.push(`buffer ${i} starts at ${when} s, the context being at ${then} s`);
    if (i > 0) {
      const gap = when - (starts[i - 1][0] + starts[i - 1][1]);
      if (gap < -1e-9) wrong.push(`buffer ${i} starts ${-gap} s before the one before it ends`);
      if (gap > 1e-9) ++gaps, silence += gap;
    }
    played += Math.min(Math.max(0, now - when), duration);
  }
  assert.deepEqual(wrong.slice(0, 5), []);
  assert.ok(Math.abs(silence * a.cardRate - a.underruns) <= gaps,
    `gaps of ${silence} s in all, ${a.underruns} frames of silence counted`);
  const behind = played - a.played / a.cardRate;
  assert.ok(behind >= -1e-6 && behind < 0.2, `${played} s played by the context's clock, ${a.played} frames reported`);
}

module.exports = { serve, pageFile, pathToFileURL, playsWithSound, playsWithoutSound, lateSound, QUERIES, noErrors };

// The page's checks in one engine, under one node test. `what`: 'served'
// (with sound, then ?autostart and ?silent, and where asked the script
// processor), 'file' (the page as one file, from the disk), 'phone', 'rules'
// (the page's own rules: keys, query, a held sound), 'sound' (a sound
// output slow to start, and one that never starts), 'rate' (a browser that
// runs no context at the card's rate) or 'shader' (the sharp
// shader on a WebGL that runs on the CPU). Each is a file of its
// own, so that node runs them side by side. `insecure`: an origin that is not
// secure.
function engineTests(engine, what = 'served', { insecure = false } = {}) {
  const { test } = require('node:test');
  const { launch } = require('./engines');
  const names = { served: 'the web page plays the show', file: 'the page as one file plays from the disk',
    phone: 'the web page plays the show on a phone', rules: 'the page keeps its own rules',
    sound: 'the page waits for its sound', rate: 'the page plays its sound where the browser refuses the card\'s rate',
    shader: 'the page\'s sharp shader draws the program\'s sharp picture' };
  test(`${names[what]} in ${engine}`, { timeout: 240000 }, async (t) => {
    // A name for 127.0.0.1 that is not a secure origin.
    const insecureName = 'oddball.test';
    const browser = await launch(engine, insecure ? { args: [`--host-resolver-rules=MAP ${insecureName} 127.0.0.1`] } : {});
    t.after(() => browser.close());
    if (what === 'file') {
      assert.ok(fs.existsSync(pageFile), `no ${pageFile}`);
      await playsWithSound(t, browser, pathToFileURL(pageFile).href);
      await t.test('?inspect shows the view beside the picture, and I hides it',
        () => viewBeside(browser, pathToFileURL(pageFile).href));
      return;
    }
    const server = await serve(site, what === 'rate' ? { first: `(${refuseRates})();` } : {});
    t.after(() => server.close());
    if (what === 'rate') {
      await playsWithSound(t, browser, server.base, { output: 'buffers', fallback: 'the sound plays through the ' +
        'browser\'s rate conversion, because this browser runs no audio context at the card\'s rate of 30870 Hz' });
      return;
    }
    if (what === 'phone') {
      await playsWithSound(t, browser, server.base, { phone: true, width: 390, height: 844 });
      await t.test('?inspect shows the view below the picture held upright, and I hides it',
        () => viewBeside(browser, server.base, { phone: true }));
      return;
    }
    if (what === 'sound') {
      await t.test('a sound that starts late', (t) => lateSound(t, browser, server.base));
      await t.test('a sound that never starts', () => neverSound(browser, server.base));
      return;
    }
    if (what === 'shader') {
      await sharpShader(browser, server.base);
      return;
    }
    if (what === 'rules') {
      await t.test('a key at 20 s ends the show as the last act begins, headless, in the window and on the page',
        () => keyDuringTheCredits(browser, server.base));
      await t.test('the query\'s flags', () => queryFlags(browser, server.base));
      await t.test('a browser without WebAssembly SIMD is told so', () => withoutSimd(browser, server.base));
      await t.test('a sound held back is waited for; one that never runs is played without', async () => {
        await heldSound(browser, server.base, 1500);
        await heldSound(browser, server.base, -1);
      });
      return;
    }
    await t.test('started by a click, with sound, at the audio clock, and again after the end',
      (t) => playsWithSound(t, browser, server.base));
    for (const c of QUERIES) {
      await t.test(`${c.query} plays without sound at the real clock`, () => playsWithoutSound(browser, server.base, c));
    }
    await t.test('?inspect shows the view beside the picture, and I hides it', () => viewBeside(browser, server.base));
    if (insecure) {
      await t.test('on an origin that is not secure, through the script processor',
        () => playsWithScriptProcessor(browser, server.base.replace('127.0.0.1', insecureName)));
    }
  });
}

module.exports.engineTests = engineTests;

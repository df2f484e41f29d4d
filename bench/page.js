// What the page costs beside the window, measured in one run: the page in
// headless Chromium and the window under Xvfb play the show side by side, and
// the CPU each takes over the same 30 s of the last act is read from /proc
// (utime + stime). Both show the picture at 960x720, with the same filter
// (the query's filter=, else sharp).
//
// What is counted, so that the two figures are what a person's machine would
// spend on each:
//  - Each plays its sound into a sound server of its own, as on a desktop:
//    a private PulseAudio server with a null sink (it takes the sound at the
//    pace of a sound card and plays it nowhere). Chromium is not muted; the
//    window uses SDL's PulseAudio driver. A server serves that one client, so
//    its CPU is counted with it: the page is every process Chromium started
//    (browser, renderer, GPU and audio utility) and its server; the window is
//    the oddball process and its server. The run fails if a server had no
//    stream playing.
//  - The X server is counted for neither: headless Chromium has none (its
//    compositor draws into memory), and the window's Xvfb works for the
//    window alone. A headful Chromium under an Xvfb of its own, measured once
//    the same way, cost its X server about as much as the window costs its
//    own (1.2% and 1.1% of a core), so leaving both out keeps the two alike.
//
//   node bench/page.js [SITE] [ODDBALL] [-- QUERY]
//       (defaults: build-web/site, build/src/oddball; QUERY e.g. filter=smooth)
//
// Prints each side's total, its client and server apart, and the busiest
// threads by process kind and thread name, so that a reader can see where
// the CPU goes. Needs puppeteer-core from tests/web (cd tests/web && npm ci),
// chromium, Xvfb and pulseaudio.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const repo = path.resolve(__dirname, '..');
const puppeteer = require(path.join(repo, 'tests/web/node_modules/puppeteer-core'));
const { serve } = require(path.join(repo, 'tests/web/checks.js'));
const { makeHome, startPulse, startXvfb, procStat: stat, ticksOf } = require(path.join(repo, 'tests/web/engines.js'));

const args = process.argv.slice(2);
const dash = args.indexOf('--');
const positional = dash < 0 ? args : args.slice(0, dash);
const query = dash < 0 ? '' : args.slice(dash + 1).join('&');
const site = path.resolve(repo, positional[0] || 'build-web/site');
const oddball = path.resolve(repo, positional[1] || 'build/src/oddball');
const FROM = 30, SECONDS = 30;   // measured from 30 s of real time, for 30 s
const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString());

// The kind of a process: a chromium process's --type (the browser has
// none), else its own name.
function kind(pid) {
  try {
    const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const m = cmd.match(/--type=([a-z-]+)/);
    return m ? m[1] : /chrom/.test(cmd.split('\0')[0]) ? 'browser' : path.basename(cmd.split('\0')[0]);
  } catch { return 'gone'; }
}

// CPU ticks of a process and every process below it: in all, and by thread
// (the process's kind and the thread's name, numbers dropped: "renderer/
// Compositor", "utility/AudioOutputDevice", ...).
function treeTicks(root) {
  const parent = new Map(), ticks = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const { f } = stat(`/proc/${d}/stat`);
      parent.set(Number(d), Number(f[1]));
      ticks.set(Number(d), ticksOf(f));
    } catch { /* gone */ }
  }
  let sum = 0;
  const threads = {};
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === root) {
        sum += t;
        const k = kind(pid);
        let tasks = [];
        try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { /* gone */ }
        for (const task of tasks) {
          try {
            const { name, f } = stat(`/proc/${pid}/task/${task}/stat`);
            const key = `${k}/${name.replace(/[\d:]+$/, '') || name}`;
            threads[key] = (threads[key] || 0) + ticksOf(f);
          } catch { /* the thread ended */ }
        }
        break;
      }
      if (!parent.has(p)) break;
    }
  }
  return { sum, threads };
}

// How many streams play into a server.
function streams(server) {
  const out = execFileSync('pactl', ['-s', server, 'list', 'short', 'sink-inputs'], { timeout: 10000 }).toString();
  return out.split('\n').filter((l) => l.trim()).length;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  // A folder for each side: the page's holds its sound server and the
  // browser's profile, the window's its sound server and X server.
  const pageHome = makeHome('bench-page'), windowHome = makeHome('bench-window');
  const server = await serve(site);
  const helpers = [];
  let windowRun = null, browser = null;
  const deadline = setTimeout(() => { console.error('page.js: took too long'); process.exit(1); }, 180000);
  try {
    const xvfb = await startXvfb(windowHome);
    helpers.push(xvfb);
    const pagePulse = await startPulse(pageHome), pageSound = pagePulse.server;
    helpers.push(pagePulse);
    const windowPulse = await startPulse(windowHome), windowSound = windowPulse.server;
    helpers.push(windowPulse);
    browser = await puppeteer.launch({
      executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true,
      env: { ...process.env, PULSE_SERVER: pageSound }, ignoreDefaultArgs: ['--mute-audio'],   // puppeteer mutes by default
      args: [`--user-data-dir=${pageHome.sub('profile')}`, ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.goto(`${server.base}?${query}`);
    await page.waitForFunction(() => window.oddball && window.oddball.status().state === 'ready', { timeout: 30000 });
    // The two start together: the page with its click, the window at once.
    // The window enlarges with the filter the page is asked for, and shows
    // the view beside the picture when the page does (?inspect).
    const filter = new URLSearchParams(query).get('filter');
    const withView = new URLSearchParams(query).has('inspect');
    windowRun = spawn(oddball, ['--scale', '3', '--key-at', String(FROM + SECONDS + 2), ...(filter ? ['--filter', filter] : []),
      ...(withView ? ['--inspect'] : [])],
      { env: { ...process.env, DISPLAY: xvfb.display, SDL_AUDIODRIVER: 'pulseaudio', PULSE_SERVER: windowSound }, stdio: 'ignore' });
    await page.click('#overlay');
    const browserPid = browser.process().pid;
    await sleep(FROM * 1000);
    const read = () => ({ page: treeTicks(browserPid), pageSound: treeTicks(pagePulse.pid),
      window: treeTicks(windowRun.pid), windowSound: treeTicks(windowPulse.pid), at: process.hrtime.bigint() });
    const a = read();
    const s0 = await page.evaluate(() => window.oddball.status());
    await sleep(SECONDS * 1000);
    const b = read();
    const s1 = await page.evaluate(() => window.oddball.status());
    const playing = { page: streams(pageSound), window: streams(windowSound) };
    const wall = Number(b.at - a.at) / 1e9;
    const pct = (k) => 100 * (b[k].sum - a[k].sum) / HZ / wall;
    const threads = (...ks) => {
      const all = {};
      for (const k of ks) {
        for (const [t, n] of Object.entries(b[k].threads)) {
          const name = k.endsWith('Sound') ? `sound server/${t.split('/')[1]}` : t;
          all[name] = (all[name] || 0) + 100 * (n - (a[k].threads[t] || 0)) / HZ / wall;
        }
      }
      return Object.entries(all).filter(([, v]) => v >= 0.3).sort((x, y) => y[1] - x[1])
        .map(([t, v]) => `${t} ${v.toFixed(1)}%`).join(', ');
    };
    const pageCpu = pct('page') + pct('pageSound'), windowCpu = pct('window') + pct('windowSound');
    console.log(`over ${wall.toFixed(1)} s of the last act, at 960x720${query ? ' (?' + query + ')' : ''}:`);
    console.log(`  page:   ${pageCpu.toFixed(1)}% of one core = chromium ${pct('page').toFixed(1)}% + its sound server ` +
      `${pct('pageSound').toFixed(1)}% (show ${s0.virtualSeconds.toFixed(1)} s to ${s1.virtualSeconds.toFixed(1)} s, ` +
      `${s1.audio.output}, ${s1.screen}${s1.sharpBy ? ', sharp by the ' + s1.sharpBy : ''}, ${s1.audio.underruns} underruns)`);
    console.log(`    ${threads('page', 'pageSound')}`);
    console.log(`  window: ${windowCpu.toFixed(1)}% of one core = oddball ${pct('window').toFixed(1)}% + its sound server ` +
      `${pct('windowSound').toFixed(1)}%`);
    console.log(`    ${threads('window', 'windowSound')}`);
    console.log(`  page / window: ${(pageCpu / windowCpu).toFixed(2)}`);
    if (s1.state !== 'playing' || s1.virtualSeconds < FROM + SECONDS - 3) throw new Error('the page did not keep playing');
    if (s1.audio.output === 'none' || !playing.page) throw new Error('the page played no sound into its server');
    if (!playing.window) throw new Error('the window played no sound into its server');
  } finally {
    clearTimeout(deadline);
    if (windowRun) windowRun.kill();
    if (browser) await browser.close();
    for (const h of helpers) await h.stop();
    server.close();
    pageHome.remove();
    windowHome.remove();
  }
}

main().catch((e) => { console.error('page.js:', e.message); process.exit(1); });

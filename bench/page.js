// What the page costs beside the window, measured in one run: the page in
// headless chromium and the window under Xvfb play the show side by side, and
// the CPU each takes over the same 30 s of the last act is read from /proc
// (utime + stime; for chromium every process it started: browser, renderer,
// GPU and utility processes). Both show the picture at 960x720, with the
// same filter (the query's filter=, else sharp).
//
//   node bench/page.js [SITE] [ODDBALL] [-- QUERY]
//       (defaults: build-web/site, build/src/oddball; QUERY e.g. filter=smooth)
//
// Needs puppeteer-core from tests/web (cd tests/web && npm ci).
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const repo = path.resolve(__dirname, '..');
const puppeteer = require(path.join(repo, 'tests/web/node_modules/puppeteer-core'));

const args = process.argv.slice(2);
const dash = args.indexOf('--');
const positional = dash < 0 ? args : args.slice(0, dash);
const query = dash < 0 ? '' : args.slice(dash + 1).join('&');
const site = path.resolve(repo, positional[0] || 'build-web/site');
const oddball = path.resolve(repo, positional[1] || 'build/src/oddball');
const FROM = 30, SECONDS = 30;   // measured from 30 s of real time, for 30 s
const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString());

// The kind of a chromium process, from its --type (the browser has none).
function kind(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/);
    return m ? m[1] : 'browser';
  } catch { return 'gone'; }
}

// CPU ticks of a process and every process below it, in all and by kind.
function treeTicks(root) {
  const parent = new Map(), ticks = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8'); } catch { continue; }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');   // fields from the state on
    parent.set(Number(d), Number(f[1]));
    ticks.set(Number(d), Number(f[11]) + Number(f[12]));
  }
  let sum = 0;
  const kinds = {};
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p === root) {
        sum += t;
        const k = kind(pid);
        kinds[k] = (kinds[k] || 0) + t;
        break;
      }
      if (!parent.has(p)) break;
    }
  }
  return { sum, kinds };
}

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

// Xvfb on a display of its own; resolves to [process, ':N'].
function startXvfb(tmp) {
  const fd = fs.openSync(path.join(tmp, 'display'), 'w');
  const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', fd] });
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const poll = () => {
      const s = fs.readFileSync(path.join(tmp, 'display'), 'utf8').trim();
      if (s) return resolve([x, ':' + s]);
      if (Date.now() - t0 > 10000) return reject(new Error('Xvfb did not start'));
      setTimeout(poll, 100);
    };
    poll();
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'oddball-bench-'));
  const server = await serve(site);
  let xvfb = null, windowRun = null, browser = null;
  const deadline = setTimeout(() => { console.error('page.js: took too long'); process.exit(1); }, 180000);
  try {
    const [x, display] = await startXvfb(tmp);
    xvfb = x;
    browser = await puppeteer.launch({
      executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), headless: true,
      args: ['--mute-audio', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.goto(`http://127.0.0.1:${server.address().port}/?${query}`);
    await page.waitForFunction(() => window.oddball && window.oddball.status().state === 'ready', { timeout: 30000 });
    // The two start together: the page with its click, the window at once.
    // The window enlarges with the filter the page is asked for.
    const filter = new URLSearchParams(query).get('filter');
    windowRun = spawn(oddball, ['--scale', '3', '--key-at', String(FROM + SECONDS + 2), ...(filter ? ['--filter', filter] : [])],
      { env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
    await page.click('#overlay');
    const browserPid = browser.process().pid;
    await sleep(FROM * 1000);
    const t0 = process.hrtime.bigint();
    const p0 = treeTicks(browserPid), w0 = treeTicks(windowRun.pid);
    const s0 = await page.evaluate(() => window.oddball.status());
    await sleep(SECONDS * 1000);
    const p1 = treeTicks(browserPid), w1 = treeTicks(windowRun.pid);
    const t1 = process.hrtime.bigint();
    const s1 = await page.evaluate(() => window.oddball.status());
    const wall = Number(t1 - t0) / 1e9;
    const pct = (a, b) => 100 * (b - a) / HZ / wall;
    const pageCpu = pct(p0.sum, p1.sum), windowCpu = pct(w0.sum, w1.sum);
    const byKind = Object.keys(p1.kinds).map((k) => `${k} ${pct(p0.kinds[k] || 0, p1.kinds[k]).toFixed(1)}%`);
    console.log(`over ${wall.toFixed(1)} s of the last act, at 960x720${query ? ' (?' + query + ')' : ''}:`);
    console.log(`  page (chromium, all processes): ${pageCpu.toFixed(1)}% of one core` +
      ` (show ${s0.virtualSeconds.toFixed(1)} s to ${s1.virtualSeconds.toFixed(1)} s, ${s1.audio.output}, ${s1.screen})`);
    console.log(`    ${byKind.join(', ')}`);
    console.log(`  window (oddball under Xvfb):    ${windowCpu.toFixed(1)}% of one core`);
    console.log(`  page / window: ${(pageCpu / windowCpu).toFixed(2)}`);
    if (s1.state !== 'playing' || s1.virtualSeconds < FROM + SECONDS - 3) throw new Error('the page did not keep playing');
  } finally {
    clearTimeout(deadline);
    if (windowRun) windowRun.kill();
    if (browser) await browser.close();
    if (xvfb) xvfb.kill();
    server.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error('page.js:', e.message); process.exit(1); });

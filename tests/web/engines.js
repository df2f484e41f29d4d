// The three browser engines behind one small shape, for the page's checks:
// Chromium and Firefox through puppeteer-core (Chrome's protocol and WebDriver
// BiDi), WebKit through selenium-webdriver and WebKitGTK's MiniBrowser on a
// private X server. Each engine runs in a folder of its own (profile, cache,
// HOME, runtime folder and a PulseAudio server on a private socket), which is
// removed with everything in it when the engine is closed.
//
// A page has: goto(url), call(fn, ...args) (fn runs in the page, may be
// async; args and result are JSON), click(selector), clickAt(x, y),
// doubleClickAt(x, y), tap(x, y), press(key) ('Space', 'Enter' or a
// letter), pressWith(modifier, key) (the key with 'Control', 'Alt' or 'Meta'
// held), errors() (what the driver saw; the page's own list is read by the
// checks) and close(); Chromium and Firefox pages also beforeLoad(fn, arg).
'use strict';

const { spawn, execFile, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const STOP_MS = 5000;   // a helper process gets this long to end before it is killed

// The Debian package that gives each program the tests start, named when one is missing.
const PACKAGES = {
  chromium: 'chromium', 'firefox-esr': 'firefox-esr', WebKitWebDriver: 'webkit2gtk-driver',
  pulseaudio: 'pulseaudio', Xvfb: 'xvfb',
};

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error(`none of ${names.join(', ')} on PATH (scripts/deps.sh installs ${PACKAGES[names[0]]})`);
}

function miniBrowser() {
  let arch = '';
  try {
    arch = execFileSync('dpkg-architecture', ['-qDEB_HOST_MULTIARCH'], { encoding: 'utf8', timeout: 10000 }).trim();
  } catch (e) { /* not Debian's dpkg-dev: look in every multiarch folder */ }
  const dirs = arch ? [`/usr/lib/${arch}`] : fs.readdirSync('/usr/lib').map((d) => `/usr/lib/${d}`);
  for (const d of dirs) {
    const p = path.join(d, 'webkit2gtk-4.1', 'MiniBrowser');
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no webkit2gtk-4.1 MiniBrowser (libwebkit2gtk-4.1-0)');
}

// Every helper process is started in a process group of its own, so that it
// can be ended with whatever it started; all still running, and the browsers,
// are killed if node itself goes away or is told to stop.
const running = new Set();
const browserGroups = new Set();
function killAll() {
  for (const pid of [...[...running].map((c) => c.pid), ...browserGroups]) {
    try { process.kill(-pid, 'SIGKILL'); } catch (e) { /* gone */ }
  }
}
process.on('exit', killAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    killAll();
    process.exit(128 + os.constants.signals[signal]);
  });
}

function startProcess(command, args, env, extraStdio = []) {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'ignore', 'pipe', ...extraStdio] });
  running.add(child);
  child.stderrText = '';
  child.stderr.on('data', (d) => { child.stderrText = (child.stderrText + d).slice(-4000); });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    running.delete(child);
    resolve(code ?? signal);
  }));
  return child;
}

async function stopProcess(child) {
  if (!child || !running.has(child)) return;
  try { process.kill(-child.pid, 'SIGTERM'); } catch (e) { /* gone */ }
  const timer = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* gone */ } }, STOP_MS);
  await child.exited;
  clearTimeout(timer);
}

async function waitFor(what, test, ms) {
  const end = Date.now() + ms;
  while (!test()) {
    if (Date.now() > end) throw new Error(`${what} did not come up in ${ms} ms`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A folder for one engine's run, and the environment that keeps the browser
// and its helpers inside it.
function makeHome(engine) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `oddball-${engine}-`));
  const sub = (name) => {
    const p = path.join(dir, name);
    fs.mkdirSync(p, { recursive: true, mode: 0o700 });
    return p;
  };
  const env = {
    ...process.env,
    HOME: sub('home'), TMPDIR: sub('tmp'), XDG_RUNTIME_DIR: sub('run'), XDG_CONFIG_HOME: sub('config'),
    XDG_CACHE_HOME: sub('cache'), XDG_DATA_HOME: sub('data'), XDG_STATE_HOME: sub('state'),
  };
  env.PULSE_RUNTIME_PATH = path.join(env.XDG_RUNTIME_DIR, 'pulse');
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  return { dir, env, sub, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// A PulseAudio server with one null sink on a socket in the folder: the
// browser's sound goes there. hold() suspends the sink, so that a stream
// opened on it takes no sound until release() (a sound output slow to start;
// the browser's own calls to the server are answered all the while).
async function startPulse(home) {
  const socket = path.join(home.env.XDG_RUNTIME_DIR, 'pulse-native');
  const child = startProcess(onPath(['pulseaudio']), ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm',
    '--use-pid-file=no', '--log-level=error', '-F', '/dev/null',
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`, '--load=module-null-sink'], home.env);
  try {
    await waitFor('pulseaudio', () => fs.existsSync(socket) || !running.has(child), 10000);
    if (!running.has(child)) throw new Error('pulseaudio did not start: ' + child.stderrText);
  } catch (e) {
    await stopProcess(child);
    throw e;
  }
  const server = 'unix:' + socket;
  const pactl = (...args) => new Promise((resolve, reject) => {
    execFile('pactl', ['--server', server, ...args], { env: home.env, timeout: 10000 }, (err, stdout, stderr) => {
      if (err) reject(new Error(`pactl ${args.join(' ')}: ${err.message} ${stderr}`)); else resolve(stdout);
    });
  });
  return {
    server,
    pid: child.pid,
    hold: () => pactl('suspend-sink', '@DEFAULT_SINK@', '1'),
    release: () => pactl('suspend-sink', '@DEFAULT_SINK@', '0'),
    stop: () => stopProcess(child),
  };
}

// An X server of its own (Xvfb picks a free display and says which).
async function startXvfb(home) {
  const child = startProcess(onPath(['Xvfb']), ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    home.env, ['pipe']);
  let said = '';
  child.stdio[3].on('data', (d) => { said += d; });
  try {
    await waitFor('Xvfb', () => said.includes('\n') || !running.has(child), 10000);
    if (!running.has(child)) throw new Error('Xvfb did not start: ' + child.stderrText);
  } catch (e) {
    await stopProcess(child);
    throw e;
  }
  return { display: ':' + said.trim(), stop: () => stopProcess(child) };
}

// --- puppeteer: Chromium and Firefox --------------------------------------------

const KEYS = { chromium: { Space: ' ', Enter: 'Enter' }, firefox: { Space: ' ', Enter: 'Enter' } };

// A /proc stat file (of a process or a thread): the name in brackets, and
// the fields from the state on (f[0] is the state, field 3; f[11] and f[12]
// the user and system time); throws if it is gone.
function procStat(file) {
  const s = fs.readFileSync(file, 'utf8');
  return { name: s.slice(s.indexOf('(') + 1, s.lastIndexOf(')')), f: s.slice(s.lastIndexOf(')') + 2).split(' ') };
}
const ticksOf = (f) => Number(f[11]) + Number(f[12]);

// CPU time (in clock ticks) of each process in a process group, by pid.
function groupTicks(group) {
  const cpu = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let stat;
    try { stat = procStat(`/proc/${pid}/stat`); } catch (e) { continue; /* gone */ }
    if (stat.f[2] === String(group)) cpu.set(pid, { comm: stat.name, ticks: ticksOf(stat.f) });
  }
  return cpu;
}

// A call still running after `HANG_MS` (longer than any wait in the page)
// notes how busy each of the browser's processes was over the next
// `IDLE_MS`, for the error should it never return: a page that spins, or one
// that sleeps. Firefox sometimes deadlocks as a page's sound starts (its page
// thread and its audio threads wait on each other): the call never returns
// and every content process sleeps (seen: at most 0.03 s of CPU each in 4 s;
// the parent process ticks on, 0.44 s). So in Firefox a call already pending
// for `LOCKUP_MS` (longer than any single call the checks make; their waits
// poll with short calls) whose content processes all stay idle over
// `IDLE_MS` fails at once with its own message, which run.sh knows, and
// notes its test file in the folder $ODDBALL_LOCKUPS.
const HANG_MS = 70000, LOCKUP_MS = 20000, IDLE_MS = 4000;
const IDLE_TICKS = 10;   // at most this much CPU (in 1/100 s) in IDLE_MS is idle
const LOCKUP = 'Firefox stopped answering: every content process idle (its own deadlock as the sound starts)';
function watchCall(engine, group, promise) {
  if (!group) return promise;
  let busy = null, settled = false;
  const timers = [];
  const after = (ms, fn) => {
    const t = setTimeout(fn, ms);
    t.unref();
    timers.push(t);
  };
  const lockedUp = new Promise((resolve, reject) => {
    const look = () => {
      const before = groupTicks(group);
      after(IDLE_MS, () => {
        if (settled) return;
        const used = [...groupTicks(group)].map(([pid, a]) => ({ ...a, pid, ticks: a.ticks - (before.get(pid) || { ticks: 0 }).ticks }));
        busy = used.map((u) => `${u.comm} ${u.pid}: ${u.ticks / 100} s`).join(', ');
        if (engine === 'firefox' && used.every((u) => u.pid === String(group) || u.ticks <= IDLE_TICKS)) {
          // run.sh's folder for the test files that locked up (node runs each file as its own process).
          if (process.env.ODDBALL_LOCKUPS) fs.writeFileSync(path.join(process.env.ODDBALL_LOCKUPS, String(process.pid)), `${process.argv[1]}\n`);
          reject(new Error(`${LOCKUP}: no answer in ${(LOCKUP_MS + IDLE_MS) / 1000} s, CPU in the last ${IDLE_MS / 1000} s: ${busy}`));
        } else if (engine === 'firefox') {
          look();
        }
      });
    };
    after(engine === 'firefox' ? LOCKUP_MS : HANG_MS, look);
  });
  const done = () => {
    settled = true;
    timers.forEach(clearTimeout);
  };
  return Promise.race([promise, lockedUp]).then((v) => {
    done();
    return v;
  }, (e) => {
    done();
    if (busy !== null && !e.message.startsWith(LOCKUP)) e.message += ` (CPU in ${IDLE_MS / 1000} s while it was pending: ${busy})`;
    throw e;
  });
}

function puppeteerPage(engine, page, group) {
  const seen = [];
  page.on('pageerror', (e) => seen.push('page error: ' + (e.message || e)));
  page.on('console', (m) => {
    if (m.type() === 'error') seen.push('console error: ' + m.text());
    else if (m.type() === 'warn' || m.type() === 'warning') seen.push('console warning: ' + m.text());
  });
  return {
    goto: (url) => page.goto(url),
    call: (fn, ...args) => watchCall(engine, group, page.evaluate(`(${fn})(...${JSON.stringify(args)})`)).catch((e) => {
      throw new Error(`${e.message} in: ${String(fn).replace(/\s+/g, ' ').slice(0, 200)}`);
    }),
    click: (selector) => page.click(selector),
    clickAt: (x, y) => page.mouse.click(x, y),
    doubleClickAt: (x, y) => page.mouse.click(x, y, { count: 2 }),
    tap: (x, y) => page.touchscreen.tap(x, y),
    // Runs fn(arg) in every document of the page before its own scripts.
    beforeLoad: (fn, arg) => page.evaluateOnNewDocument(fn, arg),
    press: (key) => page.keyboard.press(KEYS[engine][key] || key),
    pressWith: async (modifier, key) => {
      await page.keyboard.down(modifier);
      await page.keyboard.press(KEYS[engine][key] || key);
      await page.keyboard.up(modifier);
    },
    errors: () => seen.slice(),
    close: () => page.close(),
  };
}

async function launchPuppeteer(engine, home, pulse, options) {
  const puppeteer = require('puppeteer-core');
  const common = { headless: true, env: { ...home.env, PULSE_SERVER: pulse.server }, protocolTimeout: 120000,
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false };
  const browser = engine === 'firefox'
    ? await puppeteer.launch({ ...common, browser: 'firefox', executablePath: onPath(['firefox-esr', 'firefox']),
      userDataDir: home.sub('profile') })
    : await puppeteer.launch({ ...common, browser: 'chrome', executablePath: onPath(['chromium', 'chromium-browser']),
      userDataDir: home.sub('profile'),
      args: ['--mute-audio', '--autoplay-policy=user-gesture-required', `--disk-cache-dir=${home.sub('cache/chromium')}`,
        '--no-first-run', '--no-default-browser-check', '--password-store=basic', '--use-mock-keychain',
        // Chromium's sandbox does not run as root (CI here is root).
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), ...(options.args || [])] });
  // puppeteer starts the browser in a process group of its own.
  const group = browser.process() && browser.process().pid;
  if (group) browserGroups.add(group);
  return {
    async newPage({ width, height, phone = false }) {
      const page = await browser.newPage();
      if (phone) {
        await page.emulate({
          viewport: { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false },
          userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
        });
      } else {
        await page.setViewport({ width, height });
      }
      return puppeteerPage(engine, page, group);
    },
    async close() {
      await browser.close();
      browserGroups.delete(group);
    },
  };
}

// --- selenium: WebKit ------------------------------------------------------------

async function launchWebKit(home, pulse) {
  const { Builder, By, Key, Origin } = require('selenium-webdriver');
  const x = await startXvfb(home);
  const port = await freePort();
  const env = { ...home.env, DISPLAY: x.display, PULSE_SERVER: pulse.server };
  const driverProcess = startProcess(onPath(['WebKitWebDriver']), [`--port=${port}`, '--host=127.0.0.1'], env);
  let driver;
  try {
    const capabilities = {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
    };
    // The driver listens a moment after it starts: try for a while.
    const end = Date.now() + 15000;
    for (;;) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
        break;
      } catch (e) {
        if (Date.now() > end || !running.has(driverProcess)) throw new Error('WebKitWebDriver: ' + e.message + driverProcess.stderrText);
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    await driver.manage().setTimeouts({ script: 120000, pageLoad: 30000 });
  } catch (e) {
    await stopProcess(driverProcess);
    await x.stop();
    throw e;
  }
  const keys = { Space: Key.SPACE, Enter: Key.ENTER };
  let open = false;
  return {
    // One window: a new page reuses it, at the size asked for.
    async newPage({ width, height }) {
      if (open) throw new Error('one page at a time in WebKit');
      open = true;
      await driver.manage().window().setRect({ width, height });
      const call = async (fn, ...args) => {
        const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          Promise.resolve().then(() => (${fn})(...${JSON.stringify(args)}))
            .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ error: String(e && e.stack || e) }));`);
        if (r.error) throw new Error(r.error);
        return r.value;
      };
      return {
        goto: (url) => driver.get(url),
        call,
        click: async (selector) => (await driver.findElement(By.css(selector))).click(),
        clickAt: (x, y) => driver.actions({ async: true }).move({ x, y, origin: Origin.VIEWPORT }).click().perform(),
        doubleClickAt: (x, y) => driver.actions({ async: true }).move({ x, y, origin: Origin.VIEWPORT }).doubleClick().perform(),
        tap: () => { throw new Error('no touch in WebKit here'); },
        press: (key) => driver.actions({ async: true }).keyDown(keys[key] || key).keyUp(keys[key] || key).perform(),
        pressWith: (modifier, key) => driver.actions({ async: true }).keyDown(Key[modifier.toUpperCase()])
          .keyDown(keys[key] || key).keyUp(keys[key] || key).keyUp(Key[modifier.toUpperCase()]).perform(),
        errors: () => [],   // no console here: the page's own list says it all
        close: async () => {
          open = false;
          await driver.get('about:blank');
        },
      };
    },
    async close() {
      try { await driver.quit(); } finally {
        await stopProcess(driverProcess);
        await x.stop();
      }
    },
  };
}

// Starts `engine` ('chromium', 'firefox' or 'webkit') with its own folder and
// sound server. options.args: more Chromium switches.
async function launch(engine, options = {}) {
  const home = makeHome(engine);
  let pulse = null, browser = null;
  try {
    pulse = await startPulse(home);
    browser = engine === 'webkit' ? await launchWebKit(home, pulse) : await launchPuppeteer(engine, home, pulse, options);
  } catch (e) {
    if (pulse) await pulse.stop();
    home.remove();
    throw e;
  }
  return {
    engine, pulse, home: home.dir,
    newPage: (o) => browser.newPage(o),
    async close() {
      try { await browser.close(); } finally {
        await pulse.stop();
        home.remove();
      }
    },
  };
}

// The benchmark of the page starts its servers and reads the CPU the same way.
module.exports = { launch, makeHome, startPulse, startXvfb, procStat, ticksOf };

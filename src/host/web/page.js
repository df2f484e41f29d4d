// The page around the show: the canvas, the sound, the input and the pacing
// of virtual time. The program (oddball.js, oddball.wasm) calls the hooks in
// `hooks` from its host: a frame at every retrace, the card's output, trace
// lines, and at every step of virtual time a question: how long to wait?
//
// The count of frames played by the audio output (an audio worklet, else a
// script processor) is the master clock: virtual time may lead what was heard
// by a small fixed time, and the picture shown is the newest frame whose time
// has been heard. Without sound (?silent, ?autostart, no Web Audio, a context
// that does not run) the real clock paces the show.
'use strict';

const oddballPage = (() => {
  const WIDTH = 320, HEIGHT = 200, ASPECT_HEIGHT = 240;   // shown at 4:3
  const CARD_RATE = 30870;    // the card's output rate with the show's voices
  const LEAD = 0.1;           // seconds virtual time may lead what was played (a page's thread can stall)
  const SCRIPT_FRAMES = 2048;  // a script processor's block, when there is no worklet
  const STALL_MS = 500;       // no word from the output this long: the real clock paces
  const BEHIND = 0.25;        // further behind the real clock than this: do not race
  const YIELD_MS = 20;        // the browser gets control back at least this often
  const CLICK_MS = 300;       // a second click within this makes a double click
  const QUEUED_FRAMES = 64;   // frames kept for the picture to catch up with the sound

  const params = new URLSearchParams(location.search);
  const silent = params.has('silent');
  const autostart = params.has('autostart');
  const click = window.matchMedia && matchMedia('(pointer: coarse)').matches ? 'tap' : 'click';

  const canvas = document.getElementById('screen');
  const screen = canvas.getContext('2d', { alpha: false });
  const overlay = document.getElementById('overlay');
  const headline = document.getElementById('headline');
  const detail = document.getElementById('detail');
  const note = document.getElementById('note');

  // The picture at its own size; the test reads it back, so it stays on the CPU.
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  const pictureContext = picture.getContext('2d', { willReadFrequently: true });
  const image = pictureContext.createImageData(WIDTH, HEIGHT);
  const rgba = new Uint32Array(image.data.buffer);
  const palette = new Uint32Array(256);
  // The picture enlarged sharply by a whole factor, before it is fitted to the window.
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d', { alpha: false });

  let program = null;
  let state = 'loading';      // loading, ready, starting, playing, ended, failed
  let exitCode = null;
  let run = 0;                // plays since the page was loaded
  let virtualSeconds = 0;
  let keys = 0;
  let lastAct = false;        // the trace said the last act began: keys and clicks count now
  let clickTimer = 0;
  let events = [];            // the show's trace, the latest lines
  let wallOrigin = 0, lastYield = 0;

  const queue = [], spare = [];   // frames waiting to be shown, and free ones
  let shown = { retrace: -1, seconds: 0, heardSeconds: null };   // heard when it was chosen
  let redraw = true;
  let box = { x: 0, y: 0, width: 0, height: 0 };   // where the picture lies on the canvas

  const audio = {
    context: null, node: null, output: 'none', note: '', lead: LEAD,
    post: null,                // hands the output a message: samples, or a reset
    rate: CARD_RATE, sent: 0, played: 0, reportAt: 0,
    received: 0, dropped: 0, underruns: 0, peak: 0, side: 0,
  };

  // --- the program's hooks ---------------------------------------------------

  const hooks = {
    frame(pixels, dac, mode, retrace, seconds) {
      const f = spare.pop() || { pixels: new Uint8Array(WIDTH * HEIGHT), dac: new Uint8Array(768) };
      f.pixels.set(pixels);
      f.dac.set(dac);
      f.mode = mode;
      f.retrace = retrace;
      f.seconds = seconds;
      queue.push(f);
      if (queue.length > QUEUED_FRAMES) spare.push(queue.shift());
    },

    audio(samples, rate) {
      if (!audio.post) return;
      const copy = samples.slice();
      audio.sent += copy.length >> 1;
      audio.rate = rate;
      audio.post({ rate, samples: copy }, [copy.buffer]);
    },

    event(seconds, line) {
      events.push(seconds + ' ' + line);   // as the trace file has them
      if (events.length > 4000) events = events.slice(-2000);
      if (line === 'animation') lastAct = true;
    },

    wait(seconds) {
      virtualSeconds = seconds;
      const now = performance.now();
      let ms = -1;
      if (audioFlowing(now)) {
        const ahead = (audio.sent - playedFrames(now)) / audio.rate;
        if (ahead > audio.lead) ms = Math.min(1000 * (ahead - audio.lead), 100);
        wallOrigin = now - 1000 * seconds;   // so that the real clock could take over here
      } else {
        let real = (now - wallOrigin) / 1000;
        if (real - seconds > BEHIND) {
          wallOrigin = now - 1000 * seconds;
          real = seconds;
        }
        if (seconds > real) ms = 1000 * (seconds - real);
      }
      if (ms < 0 && now - lastYield > YIELD_MS) ms = 0;
      if (ms >= 0) lastYield = now + ms;
      return ms;
    },

    takeKeys() {
      const n = keys;
      keys = 0;
      return n;
    },
  };

  // --- sound -------------------------------------------------------------------

  function audioFlowing(now) {
    return audio.context !== null && audio.context.state === 'running' && audio.reportAt > 0 &&
      now - audio.reportAt < STALL_MS;
  }

  // Frames played by now: the last report, plus what has played since.
  function playedFrames(now) {
    const since = Math.max(0, now - audio.reportAt) / 1000 * audio.rate;
    return Math.min(audio.sent, audio.played + since);
  }

  // Virtual time of what is being heard now.
  function heardSeconds(now) {
    const latency = audio.context.outputLatency || audio.context.baseLatency || 0;
    return virtualSeconds - (audio.sent - playedFrames(now)) / audio.rate - latency;
  }

  function report(m) {
    if (m.run !== run) return;   // from a play that has ended
    audio.played = m.played;
    audio.received = m.received;
    audio.dropped = m.dropped;
    audio.underruns = m.underruns;
    audio.peak = m.peak;
    audio.side = m.side;
    audio.reportAt = performance.now();
  }

  // Called in the click's handler: browsers let a context start only there.
  async function openAudio() {
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        audio.note = 'this browser has no Web Audio; playing without sound';
        return;
      }
      try {
        audio.context = new Context({ sampleRate: CARD_RATE, latencyHint: 'interactive' });
      } catch (e) {
        audio.context = new Context();   // the ring steps between the two rates
      }
    }
    const resumed = audio.context.resume().catch(() => {});
    if (!audio.node) {
      try {
        // A browser that refuses the worklet (some do from a file) gets the script processor.
        if (!audio.context.audioWorklet || !(await openWorklet(audio.context).then(() => true, () => false))) {
          await openScriptProcessor(audio.context);
        }
      } catch (e) {
        audio.note = 'the sound did not start (' + e.message + '); playing without sound';
        return;
      }
      audio.node.connect(audio.context.destination);
    }
    await Promise.race([resumed, new Promise((r) => setTimeout(r, 500))]);
  }

  // The page as one file carries the worklet's source in a script element;
  // from a file, some browsers take it as a data URL, others as a Blob's.
  async function openWorklet(context) {
    const inline = document.getElementById('oddball-worklet');
    if (!inline) {
      await context.audioWorklet.addModule('audio-worklet.js');
    } else {
      try {
        await context.audioWorklet.addModule('data:text/javascript;charset=utf-8,' + encodeURIComponent(inline.textContent));
      } catch (e) {
        const url = URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }));
        try {
          await context.audioWorklet.addModule(url);
        } finally {
          URL.revokeObjectURL(url);
        }
      }
    }
    const node = new AudioWorkletNode(context, 'oddball-output',
      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    node.port.onmessage = (e) => report(e.data);
    audio.post = (m, transfer) => node.port.postMessage(m, transfer);
    audio.node = node;
    audio.output = 'worklet';
  }

  // Browsers give audio worklets only to pages from https or localhost; elsewhere
  // the same ring plays on the page's own thread, with a longer lead for its
  // larger blocks.
  async function openScriptProcessor(context) {
    if (typeof OddballRing === 'undefined') {
      await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'audio-worklet.js';
        script.onload = resolve;
        script.onerror = () => reject(new Error('audio-worklet.js did not load'));
        document.head.appendChild(script);
      });
    }
    const ring = new OddballRing();
    const node = context.createScriptProcessor(SCRIPT_FRAMES, 0, 2);
    node.onaudioprocess = (e) => {
      const b = e.outputBuffer;
      const r = ring.render(b.getChannelData(0), b.getChannelData(1));
      if (r) report(r);
    };
    audio.post = (m) => ring.receive(m, context.sampleRate);
    audio.node = node;
    audio.output = 'script';
    audio.lead = LEAD + 2 * SCRIPT_FRAMES / context.sampleRate;
  }

  // --- the picture -------------------------------------------------------------

  // The last frame drawn, to skip drawing one that looks the same (most do).
  const last = { pixels: new Uint32Array(WIDTH * HEIGHT / 4), dac: new Uint8Array(768), mode: -1 };

  function sameAsLast(f) {
    if (f.mode !== last.mode) return false;
    if (f.mode !== 0x13) return true;
    const p = new Uint32Array(f.pixels.buffer, f.pixels.byteOffset, WIDTH * HEIGHT / 4);
    for (let i = 0; i < p.length; ++i) if (p[i] !== last.pixels[i]) return false;
    for (let i = 0; i < 768; ++i) if (f.dac[i] !== last.dac[i]) return false;
    return true;
  }

  function showFrame(f, heard) {
    shown = { retrace: f.retrace, seconds: f.seconds, heardSeconds: heard };
    if (sameAsLast(f)) return;
    last.pixels.set(new Uint32Array(f.pixels.buffer, f.pixels.byteOffset, WIDTH * HEIGHT / 4));
    last.dac.set(f.dac);
    last.mode = f.mode;
    if (f.mode === 0x13) {
      for (let i = 0; i < 256; ++i) {
        const r = f.dac[3 * i] & 63, g = f.dac[3 * i + 1] & 63, b = f.dac[3 * i + 2] & 63;
        palette[i] = 0xff000000 | ((b << 2 | b >> 4) << 16) | ((g << 2 | g >> 4) << 8) | (r << 2 | r >> 4);
      }
      for (let p = 0; p < WIDTH * HEIGHT; ++p) rgba[p] = palette[f.pixels[p]];
    } else {
      rgba.fill(0xff000000);   // not the graphics mode: the screen is black
    }
    pictureContext.putImageData(image, 0, 0);
    redraw = true;
  }

  function blank() {
    last.mode = -1;
    rgba.fill(0xff000000);
    pictureContext.putImageData(image, 0, 0);
    shown = { retrace: -1, seconds: 0, heardSeconds: null };
    spare.push(...queue.splice(0));
    redraw = true;
  }

  // The newest frame that is due: heard, or simply the newest without sound.
  function nextFrame(now) {
    const heard = audioFlowing(now) ? heardSeconds(now) : null;
    const due = heard === null ? Infinity : heard;
    let pick = null;
    while (queue.length > 0 && queue[0].seconds <= due) {
      if (pick) spare.push(pick);
      pick = queue.shift();
    }
    if (pick) {
      showFrame(pick, heard);
      spare.push(pick);
    }
  }

  // At 4:3, filling the window: the picture is first enlarged sharply by the
  // whole factor that reaches the box (or passes it by less than a pixel's
  // width), then brought to the box with a smooth filter. At a whole factor
  // that is the sharp enlargement with the rows stretched 1.2 times; between
  // two, the smooth step blends only the edges between pixels.
  function paint() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    screen.fillStyle = '#000';
    screen.fillRect(0, 0, w, h);
    const width = Math.max(1, Math.floor(Math.min(w, h * WIDTH / ASPECT_HEIGHT)));
    const height = Math.round(width * ASPECT_HEIGHT / WIDTH);
    box = { x: (w - width) >> 1, y: (h - height) >> 1, width, height };
    const s = Math.max(1, Math.ceil(width / WIDTH));
    if (enlarged.width !== WIDTH * s) {
      enlarged.width = WIDTH * s;
      enlarged.height = HEIGHT * s;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(picture, 0, 0, WIDTH * s, HEIGHT * s);
    screen.imageSmoothingEnabled = true;
    screen.imageSmoothingQuality = 'high';
    screen.drawImage(enlarged, box.x, box.y, box.width, box.height);
  }

  function animate() {
    requestAnimationFrame(animate);
    nextFrame(performance.now());
    if (redraw || canvas.width !== Math.round(canvas.clientWidth * (window.devicePixelRatio || 1))) {
      redraw = false;
      paint();
    }
  }

  // --- the show ----------------------------------------------------------------

  function say(big, small) {
    headline.textContent = big;
    detail.textContent = small || '';
    overlay.hidden = false;
    document.body.classList.remove('playing');
  }

  // A line at the foot of the page for a while, when something is amiss.
  function remark(text) {
    note.textContent = text;
    note.style.opacity = 1;
    setTimeout(() => { note.style.opacity = 0; }, 8000);
  }

  async function start(withSound) {
    if (state !== 'ready' && state !== 'ended') return;
    state = 'starting';
    ++run;
    if (withSound) {
      await openAudio();
      const held = audio.context && audio.context.state !== 'running';
      if (audio.note || held) remark(audio.note || 'the browser holds the sound back; a click lets it play');
    }
    if (audio.post) audio.post({ reset: run });
    Object.assign(audio, { sent: 0, played: 0, reportAt: 0, received: 0, dropped: 0, underruns: 0, peak: 0, side: 0 });
    blank();
    events = [];
    keys = 0;
    lastAct = false;
    exitCode = null;
    wallOrigin = lastYield = performance.now();
    state = 'playing';
    overlay.hidden = true;
    document.body.classList.add('playing');
    program.ccall('oddball_play', 'number', ['string'], [silent ? 'N' : ''], { async: true })
      .then(ended, (e) => failed('the show stopped: ' + e));
  }

  function ended(code) {
    state = 'ended';
    exitCode = code;
    blank();
    if (audio.context) audio.context.suspend().catch(() => {});
    say('the end', click + ' to play again');
  }

  function failed(why) {
    state = 'failed';
    const local = location.protocol === 'file:';
    say('oddball cannot play here', why + (local
      ? '. This browser does not run WebAssembly from files: serve the folder, e.g. python3 -m http.server -d build-web/site, and open http://localhost:8000/'
      : ''));
  }

  function startFromGesture() {
    if (state === 'ready' || state === 'ended') start(!silent);
  }

  // --- input -------------------------------------------------------------------

  function toggleFullscreen() {
    const d = document, e = d.documentElement;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    } else {
      const request = e.requestFullscreen || e.webkitRequestFullscreen;
      if (request) Promise.resolve(request.call(e)).catch(() => {});
    }
  }

  const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
    'ScrollLock', 'Fn', 'Hyper', 'Super']);

  window.addEventListener('keydown', (e) => {
    if (e.repeat || MODIFIERS.has(e.key) || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === 'f' || e.key === 'F') {
      toggleFullscreen();
    } else if (state === 'playing') {
      if (lastAct) ++keys;
    } else if (e.key === 'Enter' || e.key === ' ') {
      startFromGesture();
    } else {
      return;
    }
    e.preventDefault();
  });

  // One click (or tap) in the last act is the key; two toggle full screen.
  // Before the last act the page keeps keys and clicks from the show, which
  // would otherwise hold them and end it as soon as the last act began.
  canvas.addEventListener('click', (e) => {
    if (state !== 'playing') return;
    if (audio.context && audio.context.state === 'suspended') audio.context.resume().catch(() => {});
    clearTimeout(clickTimer);
    if (e.detail >= 2) {
      toggleFullscreen();
    } else if (lastAct) {
      clickTimer = setTimeout(() => { if (state === 'playing') ++keys; }, CLICK_MS);
    }
  });
  overlay.addEventListener('click', startFromGesture);
  document.addEventListener('fullscreenchange', () => { redraw = true; });
  window.addEventListener('resize', () => { redraw = true; });

  // --- for tests and the curious: what the page is doing, read-only -----------

  function status() {
    const now = performance.now();
    const c = audio.context;
    return {
      state, exitCode, run, silent, autostart, virtualSeconds, lastAct,
      frame: { ...shown }, box: { ...box },
      events: events.slice(),
      audio: {
        context: c ? c.state : 'none', sampleRate: c ? c.sampleRate : 0, output: audio.output,
        flowing: audioFlowing(now), heardSeconds: c && audioFlowing(now) ? heardSeconds(now) : null,
        cardRate: audio.rate, sent: audio.sent, received: audio.received, played: audio.played,
        dropped: audio.dropped, underruns: audio.underruns, peak: audio.peak, side: audio.side,
        note: audio.note,
      },
    };
  }

  window.oddball = Object.freeze({
    status,
    // The shown picture at 320 x 200 as a PNG data URL, with its retrace.
    picture: () => ({ ...shown, png: picture.toDataURL('image/png') }),
  });

  // --- start -------------------------------------------------------------------

  function boot() {
    requestAnimationFrame(animate);
    if (typeof createOddball !== 'function') return;   // failed() already said why
    createOddball({ page: hooks }).then((m) => {
      program = m;
      state = 'ready';
      if (autostart) start(false);
      else if (click === 'tap') say('tap to start', (silent ? 'silent mode' : 'with sound') +
        '\nafter the credits, a tap ends the show\na double tap: full screen');
      else say('click to start', (silent ? 'silent mode' : 'with sound') +
        '\nafter the credits, any key or click ends the show\nF or a double click: full screen');
    }, (e) => failed('the program did not load (' + e + ')'));
  }

  return { boot, failed };
})();

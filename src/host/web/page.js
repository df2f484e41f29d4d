// The page around the show: what only a browser can do. The program
// (oddball.js, oddball.wasm) paces the show, chooses the frame being heard,
// converts it to colours and says where it goes; this script gives it a
// canvas to be drawn on, an audio output whose reports are the show's master
// clock, the keys, and the page's own controls (the start click, full
// screen, the notes at the foot of the page).
//
// The picture is handed to the browser at 320 x 200, once per change, and
// the browser enlarges it: `nearest` as a pixelated image, `smooth` with its
// own filter, `sharp` (the default) with a small WebGL shader that enlarges
// by the whole multiples the program's plan gives and blends only along the
// pixels' edges (as nearest where there is no WebGL).
'use strict';

const oddballPage = (() => {
  let WIDTH = 0, HEIGHT = 0;   // the picture's size, from the program
  const SCRIPT_FRAMES = 2048;  // a script processor's block, when there is no worklet
  const BUFFERS_REPORT_MS = 40;  // how often the played buffers are reported, about as often as the ring reports
  const SOUND_NOTE_MS = 700;  // a sound still starting after this gets a note
  const SOUND_GIVE_UP_MS = 6000;  // a sound not running after this: the show plays without it
  const CLICK_MS = 300;       // a second click within this makes a double click
  const QUERY_NOTE_MS = 12000;

  // The query (?silent, ?autostart, ?filter, ?aspect), as the program's
  // option table reads it once it has loaded (oddball_read_query).
  let silent = false, autostart = false, filter = 'sharp', aspect = '4:3';
  let viewShown = false;   // the view of the card, the song and the colours beside the picture (?inspect, I)
  const click = window.matchMedia && matchMedia('(pointer: coarse)').matches ? 'tap' : 'click';

  const overlay = document.getElementById('overlay');
  const headline = document.getElementById('headline');
  const detail = document.getElementById('detail');
  const noteLine = document.getElementById('note');

  let program = null;
  let state = 'loading';      // loading, ready, starting, playing, ended, failed
  let exitCode = null;
  let run = 0;                // plays since the page was loaded
  let keys = 0;
  let lastAct = false;        // the trace said the last act began
  let clickTimer = 0;
  let events = [];            // the show's trace, the latest lines
  let place = { x: 0, y: 0, width: 0, height: 0, across: 1, down: 1, stretch: 'none' };
  let placedFor = '';

  const audio = {
    context: null, node: null, opening: null, output: 'none', on: false, reports: 0,
    post: null,                // hands the output a message: samples, or a reset
    clock: 0, divisor: 1, rate: 0, sent: 0, played: 0, playedSeconds: 0,
    received: 0, dropped: 0, underruns: 0, peak: 0, side: 0,
  };

  // --- the notes at the foot of the page ----------------------------------------
  // Each says something that is true now, and goes as soon as it is not.

  const notes = new Map();
  function setNote(key, text) {
    if (text) notes.set(key, text); else notes.delete(key);
    const all = [...notes.values()].join(' · ');
    if (noteLine.textContent !== all) noteLine.textContent = all;
    noteLine.style.opacity = all ? 1 : 0;
  }

  // --- the picture ---------------------------------------------------------------

  const screens = {
    // nearest and smooth: the 320 x 200 picture itself, enlarged by the compositor
    plain: document.getElementById('picture'),
    // sharp: a canvas of the place's size, drawn by the shader
    sharp: document.getElementById('sharp'),
  };
  // Desynchronized: the canvas hands each picture to the compositor itself,
  // not through a commit of the page's layers (in Chromium that halves what
  // compositing a changed picture costs without a GPU).
  const plain = screens.plain.getContext('2d', { alpha: false, desynchronized: true });
  let gl = null, glTexture = null, glScale = null;
  let sharpBy = '';   // who enlarges a sharp picture: a shader on the GPU, or the program
  let shownScreen = screens.plain;
  // The view beside the picture: the program's 240 x 480 picture of it,
  // enlarged by whole multiples by the compositor, where the program says.
  const viewScreen = document.getElementById('view');
  const viewContext = viewScreen.getContext('2d', { alpha: false, desynchronized: true });
  let viewBox = { x: 0, y: 0, width: 0, height: 0, shown: false };

  const sharpShader = () => `
    precision mediump float;
    uniform sampler2D picture;
    uniform vec2 multiple;      // the whole enlargement across and down
    varying vec2 at;            // in source pixels
    void main() {
      // Bilinear sampling of the picture enlarged by whole multiples: inside
      // each enlarged pixel the colour is flat, and only the last output pixel
      // at its edge blends with the next.
      vec2 pixel = floor(at), inside = at - pixel - 0.5;
      vec2 plateau = 0.5 - 0.5 / multiple;
      vec2 f = (inside - clamp(inside, -plateau, plateau)) * multiple + 0.5;
      gl_FragColor = texture2D(picture, (pixel + f) / vec2(${WIDTH}.0, ${HEIGHT}.0));
    }`;
  const sharpVertices = () => `
    attribute vec2 corner;
    varying vec2 at;
    void main() {
      at = vec2(corner.x, 1.0 - corner.y) * vec2(${WIDTH}.0, ${HEIGHT}.0);
      gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    }`;

  // A WebGL context that runs on a GPU, or null: where WebGL is drawn on the
  // CPU (a software rasteriser), a shader costs far more than the plain path.
  function openSharp() {
    const c = screens.sharp.getContext('webgl', { alpha: false, antialias: false, depth: false,
      preserveDrawingBuffer: true, failIfMajorPerformanceCaveat: true });   // kept, so it can be read back
    if (!c) return null;
    const info = c.getExtension('WEBGL_debug_renderer_info');
    const renderer = info ? String(c.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
    if (/swiftshader|llvmpipe|softpipe|software|basic render/i.test(renderer)) {
      // Chromium warns of its software WebGL when asked for one; say why it was asked.
      console.info(`oddball: WebGL here is drawn on the CPU (${renderer}), so the program enlarges the sharp picture itself`);
      return null;
    }
    const shader = (type, source) => {
      const s = c.createShader(type);
      c.shaderSource(s, source);
      c.compileShader(s);
      if (!c.getShaderParameter(s, c.COMPILE_STATUS)) throw new Error(c.getShaderInfoLog(s));
      return s;
    };
    const p = c.createProgram();
    c.attachShader(p, shader(c.VERTEX_SHADER, sharpVertices()));
    c.attachShader(p, shader(c.FRAGMENT_SHADER, sharpShader()));
    c.linkProgram(p);
    if (!c.getProgramParameter(p, c.LINK_STATUS)) throw new Error(c.getProgramInfoLog(p));
    c.useProgram(p);
    c.bindBuffer(c.ARRAY_BUFFER, c.createBuffer());
    c.bufferData(c.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), c.STATIC_DRAW);
    const corner = c.getAttribLocation(p, 'corner');
    c.enableVertexAttribArray(corner);
    c.vertexAttribPointer(corner, 2, c.FLOAT, false, 0, 0);
    glTexture = c.createTexture();
    c.bindTexture(c.TEXTURE_2D, glTexture);
    c.texParameteri(c.TEXTURE_2D, c.TEXTURE_MIN_FILTER, c.LINEAR);
    c.texParameteri(c.TEXTURE_2D, c.TEXTURE_MAG_FILTER, c.LINEAR);
    c.texParameteri(c.TEXTURE_2D, c.TEXTURE_WRAP_S, c.CLAMP_TO_EDGE);
    c.texParameteri(c.TEXTURE_2D, c.TEXTURE_WRAP_T, c.CLAMP_TO_EDGE);
    c.texImage2D(c.TEXTURE_2D, 0, c.RGBA, WIDTH, HEIGHT, 0, c.RGBA, c.UNSIGNED_BYTE, null);
    glScale = c.getUniformLocation(p, 'multiple');
    return c;
  }

  // The program's picture, 320 x 200 RGBA, and the one to hand the browser
  // (the same, or enlarged by whole multiples), in its memory.
  const bytesAt = (at, n) => program.HEAPU8.subarray(at, at + n);
  const pictureBytes = () => bytesAt(program._oddball_picture(), WIDTH * HEIGHT * 4);

  function upload() {
    if (shownScreen === screens.sharp) {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, WIDTH, HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, pictureBytes());
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    } else {
      // An image over the program's memory: the browser copies it once.
      const n = place.handedWidth * place.handedHeight * 4;
      plain.putImageData(new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, program._oddball_canvas(), n),
        place.handedWidth, place.handedHeight), 0, 0);
    }
  }

  // Places the picture where the program's plan says, for the page's size now.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(window.innerWidth * ratio));
    const h = Math.max(1, Math.round(window.innerHeight * ratio));
    const key = `${w}x${h}${viewShown ? ' view' : ''}`;
    if (!program || key === placedFor) return false;   // the program places it
    placedFor = key;
    const shader = gl !== null && filter === 'sharp';
    place = JSON.parse(fromProgram(program._oddball_place(w, h, shader ? 1 : 0)));
    const vp = program.HEAP32.subarray(program._oddball_view_place() >> 2, (program._oddball_view_place() >> 2) + 5);
    viewBox = { x: vp[0], y: vp[1], width: vp[2], height: vp[3], shown: vp[4] !== 0 };
    viewScreen.hidden = !viewBox.shown;
    Object.assign(viewScreen.style, { left: viewBox.x / ratio + 'px', top: viewBox.y / ratio + 'px',
      width: viewBox.width / ratio + 'px', height: viewBox.height / ratio + 'px' });
    const sharp = shader && place.stretch === 'linear';
    shownScreen = sharp ? screens.sharp : screens.plain;
    screens.sharp.hidden = !sharp;
    screens.plain.hidden = sharp;
    if (!sharp && (screens.plain.width !== place.handedWidth || screens.plain.height !== place.handedHeight)) {
      screens.plain.width = place.handedWidth;
      screens.plain.height = place.handedHeight;
    }
    screens.plain.style.imageRendering = place.stretch === 'linear' ? 'auto' : 'pixelated';
    const s = shownScreen.style;
    s.left = place.x / ratio + 'px';
    s.top = place.y / ratio + 'px';
    s.width = place.width / ratio + 'px';
    s.height = place.height / ratio + 'px';
    if (sharp) {
      screens.sharp.width = place.width;
      screens.sharp.height = place.height;
      gl.viewport(0, 0, place.width, place.height);
      gl.uniform2f(glScale, place.across, place.down);
    }
    return true;
  }

  // The program has a new picture, chosen for the sound being heard now: it
  // goes to the browser at once, which shows it at its next frame (waiting
  // for an animation frame would only show it later, and wake the page's
  // rendering once more for each picture).
  function relayout() {
    if (layout()) upload();
  }
  // The view the program drew last, to the browser.
  function drawView() {
    if (!viewShown) return;
    const w = viewScreen.width, h = viewScreen.height;
    viewContext.putImageData(new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, program._oddball_view(),
      w * h * 4), w, h), 0, 0);
  }
  function toggleView() {
    viewShown = !viewShown;
    program._oddball_show_view(viewShown ? 1 : 0);
    relayout();
  }
  window.addEventListener('resize', relayout);
  document.addEventListener('fullscreenchange', relayout);

  // --- sound -----------------------------------------------------------------------

  function report(m) {
    if (m.run !== run) return;   // from a play that has ended
    ++audio.reports;
    audio.played = m.played;
    audio.playedSeconds = m.playedSeconds;
    audio.received = m.received;
    audio.dropped = m.dropped;
    audio.underruns = m.underruns;
    audio.peak = m.peak;
    audio.side = m.side;
    if (!audio.on || state !== 'playing') return;
    const c = audio.context;
    program._oddball_sound_played(performance.now(), m.playedSeconds, c.outputLatency || c.baseLatency || 0);
  }

  // Made in the click's (or key's) handler: browsers let a context start only there.
  async function openAudio() {
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) throw new Error('this browser has no Web Audio');
      // At the rate the song sets the card to, so that its output plays as
      // it is. Nothing the viewer does changes the sound, and the picture
      // follows the sound through the output's latency: the browser may
      // take the sound in larger blocks ('playback'), waking its audio
      // threads and the sound server less often than 'interactive' does.
      // A browser that refuses the rate gets a context at its own.
      try {
        audio.context = new Context({ sampleRate: cardRate(), latencyHint: 'playback' });
      } catch (e) {
        audio.context = new Context({ latencyHint: 'playback' });
      }
    }
    audio.context.resume().catch(() => {});
    // Once, even while an earlier play still waits for it: some browsers
    // load a worklet only once its context runs.
    if (!audio.opening) audio.opening = openOutput(audio.context);
    await audio.opening;
  }

  function cardRate() {
    return (program._oddball_song_clock() >>> 0) / (program._oddball_song_divisor() >>> 0);
  }

  // A context at the card's rate plays the ring, in a worklet or, where the
  // browser refuses one (some do from a file), in the script processor; one
  // at another rate plays the blocks through its own rate conversion.
  async function openOutput(context) {
    if (context.sampleRate !== cardRate()) {
      await openBuffers(context);
    } else {
      let refused = !context.audioWorklet ? 'gives no audio worklet' : '';
      if (!refused) {
        await openWorklet(context).catch((e) => { refused = `did not take the audio worklet (${e.message})`; });
      }
      if (refused) await openScriptProcessor(context, refused);
    }
    audio.node.connect(context.destination);
  }

  // Resolves when the sound runs (`opening`, the output's making, is done,
  // the context runs and the output has reported twice: some engines run a
  // context a while before its output takes blocks): true, or false after
  // SOUND_GIVE_UP_MS; fails if the output cannot be made. A sound may take a
  // while to start (a sound server that wakes up); the show waits for it, so
  // that what is heard starts with the show and none of it is dropped. The
  // note and the giving up count from the start, while the output is made.
  function soundRuns(opening) {
    const c = audio.context;
    let opened = false, over = false;
    const runs = () => opened && c.state === 'running' && audio.reports >= 2;
    return new Promise((resolve, reject) => {
      opening.then(() => {
        opened = true;
        if (audio.post) audio.post({ reset: run });
      }, (e) => {
        if (!over) reject(e);
        over = true;
      });
      const t0 = performance.now();
      const poll = () => {
        if (over) return;
        if (runs()) return done(true);
        const waited = performance.now() - t0;
        if (waited > SOUND_GIVE_UP_MS) return done(false);
        if (waited > SOUND_NOTE_MS) setNote('sound', 'starting the sound…');
        setTimeout(poll, 25);
      };
      const done = (ok) => {
        over = true;
        setNote('sound', '');
        resolve(ok);
      };
      poll();
    });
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

  // Browsers give audio worklets only to secure pages (https, localhost);
  // elsewhere (and where a browser refuses one) the same ring plays from a
  // script processor on the page's own thread. Browsers call that
  // deprecated; the page says once why it uses it.
  async function openScriptProcessor(context, refused) {
    await loadOutputScript();
    const why = 'oddball: the sound plays through a script processor, because ' + (window.isSecureContext === false
      ? 'browsers give audio worklets only to secure pages (https or localhost)' : `this browser ${refused}`);
    console.info(why);
    audio.fallback = why;
    const ring = new OddballRing();
    const node = context.createScriptProcessor(SCRIPT_FRAMES, 0, 2);
    node.onaudioprocess = (e) => {
      const b = e.outputBuffer;
      const r = ring.render(b.getChannelData(0), b.getChannelData(1));
      if (r) report(r);
    };
    audio.post = (m) => ring.receive(m);
    audio.node = node;
    audio.output = 'script';
  }

  // A context at the browser's own rate: the card's blocks as buffers at the
  // card's rate, which the browser converts as it plays them. Nothing on the
  // audio thread reports here, so the page reads the context's clock as
  // often as the ring would report, whenever it has moved.
  async function openBuffers(context) {
    await loadOutputScript();
    const why = 'oddball: the sound plays through the browser\'s rate conversion, because this browser runs no ' +
      `audio context at the card's rate of ${Math.round(cardRate())} Hz`;
    console.info(why);
    audio.fallback = why;
    const node = context.createGain();
    const buffers = new OddballBuffers(context, node);
    let last = -1;
    setInterval(() => {
      const now = context.currentTime;
      if (now === last) return;   // suspended, or not yet on
      last = now;
      report(buffers.report(now));
    }, BUFFERS_REPORT_MS);
    audio.post = (m) => buffers.receive(m);
    audio.node = node;
    audio.output = 'buffers';
  }

  // The outputs' source as a script, where the page does not have it yet.
  async function loadOutputScript() {
    if (typeof OddballRing !== 'undefined') return;
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'audio-worklet.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('audio-worklet.js did not load'));
      document.head.appendChild(script);
    });
  }

  // --- the program's hooks --------------------------------------------------------

  const hooks = {
    // The card's output at clock / divisor frames a second.
    audio(samples, clock, divisor) {
      if (clock !== audio.clock || divisor !== audio.divisor) Object.assign(audio, { clock, divisor, rate: clock / divisor });
      const copy = samples.slice();
      audio.sent += copy.length >> 1;
      audio.post({ rate: audio.rate, samples: copy }, [copy.buffer]);
    },

    event(seconds, line) {
      events.push(seconds + ' ' + line);   // as the trace file has them
      if (events.length > 4000) events = events.slice(-2000);
      if (line === 'animation') lastAct = true;
    },

    takeKeys() {
      const n = keys;
      keys = 0;
      return n;
    },

    draw: upload,
    drawView,
  };

  // --- the show ----------------------------------------------------------------------

  function say(big, small) {
    headline.textContent = big;
    detail.textContent = small || '';
    overlay.hidden = false;
    document.body.classList.remove('playing');
  }

  async function start(withSound) {
    if (state !== 'ready' && state !== 'ended') return;
    state = 'starting';
    ++run;
    Object.assign(audio, { on: false, reports: 0, sent: 0, played: 0, playedSeconds: 0, received: 0, dropped: 0, underruns: 0,
      peak: 0, side: 0 });
    setNote('sound', '');
    overlay.hidden = true;
    document.body.classList.add('playing');
    if (withSound) {
      try {
        audio.on = await soundRuns(openAudio());
        if (!audio.on) setNote('sound', 'the browser did not start the sound: the show plays without it');
      } catch (e) {
        setNote('sound', `the sound did not start (${e.message}): the show plays without it`);
      }
      if (audio.fallback) setNote('fallback', audio.fallback.replace('oddball: ', ''));
      if (!audio.on && audio.context) audio.context.suspend().catch(() => {});
    }
    events = [];
    keys = 0;
    lastAct = false;
    exitCode = null;
    state = 'playing';
    const block = audio.on ? audio.context.baseLatency || 0 : 0;
    program.ccall('oddball_play', 'number', ['string', 'number', 'number'], [silent ? 'N' : '', audio.on ? 1 : 0, block],
      { async: true }).then(ended, (e) => failed('the show stopped: ' + e));
  }

  function ended(code) {
    state = 'ended';
    exitCode = code;
    if (audio.context) audio.context.suspend().catch(() => {});
    audio.on = false;
    setNote('sound', '');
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

  // Text to and from the program, through its exports straight (ccall hands
  // back a promise while the show sleeps): a string into the room the
  // program makes for it, and one the program returns, up to its NUL.
  function toProgram(text) {
    const bytes = new TextEncoder().encode(text);
    const at = program._oddball_text(bytes.length + 1);
    program.HEAPU8.set(bytes, at);   // the heap as it is after the program made room
    return at;
  }
  function fromProgram(at) {
    const heap = program.HEAPU8;
    let end = at;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(at, end));
  }

  // --- input -------------------------------------------------------------------------
  // Every key and click during the show is a key of the show, which waits in
  // the BIOS buffer as on DOS until the show looks for one after the
  // credits. The page's own gestures are not: the click or key that starts
  // it, F or a double click for full screen, a click that lets the sound start.

  function toggleFullscreen() {
    const d = document, e = d.documentElement;
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    } else {
      const request = e.requestFullscreen || e.webkitRequestFullscreen;
      if (request) Promise.resolve(request.call(e)).catch(() => {});
    }
  }

  // What a key does is the program's one key rule, the window's too: a key
  // held with Ctrl, Alt or Meta, a modifier alone and a repeat are left to
  // the browser, and so is F12 (the window's screenshot).
  window.addEventListener('keydown', (e) => {
    if (!program) return;
    const action = fromProgram(program._oddball_key_action(toProgram(e.key), e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0,
      e.metaKey ? 1 : 0, e.repeat ? 1 : 0));
    if (action === 'fullscreen') {
      toggleFullscreen();
    } else if (action === 'view') {
      toggleView();
    } else if (action !== 'show') {
      return;
    } else if (state === 'playing') {
      ++keys;
    } else if (state === 'starting') {
      // the show has not begun
    } else if (e.key === 'Enter' || e.key === ' ') {
      startFromGesture();
    } else {
      return;
    }
    e.preventDefault();
  });

  // One click (or tap) is a key; two toggle full screen.
  function clicked(e) {
    if (state === 'starting' && audio.context) {
      audio.context.resume().catch(() => {});
      return;
    }
    if (state !== 'playing') return;
    clearTimeout(clickTimer);
    if (e.detail >= 2) {
      toggleFullscreen();
    } else {
      clickTimer = setTimeout(() => { if (state === 'playing') ++keys; }, CLICK_MS);
    }
  }
  for (const s of Object.values(screens)) s.addEventListener('click', clicked);
  document.body.addEventListener('click', (e) => { if (e.target === document.body) clicked(e); });
  overlay.addEventListener('click', startFromGesture);

  // --- for tests and the curious: what the page is doing, read-only ---------------

  // When the picture shown next changes, in the show's seconds (null: no
  // different picture is made yet).
  function changesAt(p) {
    const next = p._oddball_shown_changes();
    return next >= 0 ? next : null;
  }

  function status() {
    const now = performance.now();
    const c = audio.context;
    const p = program;
    const heard = p && audio.on ? p._oddball_heard(now) : -1;
    return {
      state, exitCode, run, silent, autostart, filter, aspect, lastAct,
      virtualSeconds: p ? p._oddball_virtual_seconds() : 0,
      frame: p ? { retrace: p._oddball_shown_retrace(), seconds: p._oddball_shown_seconds(),
        heardSeconds: audio.on ? p._oddball_shown_heard() : null, changesAt: changesAt(p) }
        : { retrace: -1, seconds: 0, heardSeconds: null, changesAt: null },
      box: { ...place }, screen: shownScreen.id, sharpBy, view: { ...viewBox },
      events: events.slice(),
      note: noteLine.textContent,
      audio: {
        context: c ? c.state : 'none', sampleRate: c ? c.sampleRate : 0, output: audio.output,
        flowing: heard >= 0, heardSeconds: heard >= 0 ? heard : null,
        cardRate: audio.rate, sent: audio.sent, received: audio.received, played: audio.played,
        dropped: audio.dropped, underruns: audio.underruns, peak: audio.peak, side: audio.side,
        fallback: audio.fallback || '',
      },
    };
  }

  // The picture drawn last, at 320 x 200, as a PNG data URL, with its retrace.
  function picture() {
    if (!program) return { ...status().frame, png: '' };
    const c = document.createElement('canvas');
    c.width = WIDTH;
    c.height = HEIGHT;
    const g = c.getContext('2d');
    const copy = g.createImageData(WIDTH, HEIGHT);
    copy.data.set(pictureBytes());
    g.putImageData(copy, 0, 0);
    return { ...status().frame, png: c.toDataURL('image/png') };
  }

  window.oddball = Object.freeze({ status, picture });

  // --- start ---------------------------------------------------------------------------

  // The program is built for WebAssembly SIMD, which the card mixes with: a
  // browser without it (older than Chrome 91, Firefox 89 or Safari 16.4) is
  // told so rather than handed a program it cannot compile. The probe is a
  // module of one function returning a v128.const, valid only where SIMD is.
  const SIMD_PROBE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00,
    0x01, 0x7b, 0x03, 0x02, 0x01, 0x00, 0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c, ...new Array(16).fill(0), 0x0b]);
  function runsSimd() {
    try {
      return WebAssembly.validate(SIMD_PROBE);
    } catch (e) {
      return false;
    }
  }

  function boot() {
    if (typeof createOddball !== 'function') return;   // failed() already said why
    if (!runsSimd()) {
      state = 'failed';
      say('oddball cannot play here', 'this browser does not run WebAssembly SIMD, which the show\'s sound card mixes ' +
        'with: Chrome or Edge 91, Firefox 89, Safari 16.4 or later do');
      return;
    }
    createOddball({ page: hooks }).then((m) => {
      program = m;
      const query = JSON.parse(fromProgram(m._oddball_read_query(toProgram(location.search))));
      ({ silent, autostart, filter, aspect } = query);
      viewShown = query.cardView;
      if (query.problems.length) {
        setNote('query', query.problems.join('; '));
        setTimeout(() => setNote('query', ''), QUERY_NOTE_MS);
      }
      WIDTH = m._oddball_picture_width();
      HEIGHT = m._oddball_picture_height();
      viewScreen.width = m._oddball_view_width();
      viewScreen.height = m._oddball_view_height();
      m._oddball_show_view(viewShown ? 1 : 0);
      try {
        if (filter === 'sharp') gl = openSharp();
      } catch (e) {
        gl = null;   // the program enlarges the sharp picture itself
      }
      sharpBy = filter !== 'sharp' ? '' : gl ? 'shader' : 'program';
      state = 'ready';
      relayout();
      if (autostart) start(false);
      else if (click === 'tap') say('tap to start', (silent ? 'silent mode' : 'with sound') +
        '\nafter the credits, a tap ends the show\na double tap: full screen');
      else say('click to start', (silent ? 'silent mode' : 'with sound') +
        '\nafter the credits, any key or click ends the show\nF or a double click: full screen\nI: the card, the song and the colours beside it');
    }, (e) => failed('the program did not load (' + e + ')'));
  }

  return { boot, failed };
})();

// The audio outputs (src/host/web/audio-worklet.js) on their own, with no
// browser: a run of the ring begins to play only once enough sound has
// arrived, so that an output taking a large block at once does not play a
// gap at the start; after that, a ring that runs dry plays silence and
// counts it. The buffers played through a context's rate conversion follow
// each other on its clock, and report what that clock has played of them.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

const source = fs.readFileSync(path.resolve(__dirname, '../../src/host/web/audio-worklet.js'), 'utf8');
const { OddballRing, OddballBuffers } = vm.runInNewContext(`${source}; ({ OddballRing, OddballBuffers })`, {});
const RATE = 30870;

// n stereo frames counting up from `from`, as the card hands them over.
function frames(from, n) {
  const s = new Int16Array(2 * n);
  for (let i = 0; i < n; ++i) s[2 * i] = s[2 * i + 1] = from + i;
  return s;
}

// One block of the output taken at once: `quanta` renders of 128 frames.
function take(ring, quanta) {
  const out = [];
  for (let q = 0; q < quanta; ++q) {
    const l = new Float32Array(128), r = new Float32Array(128);
    ring.render(l, r);
    out.push(...Array.from(l, (v) => Math.round(v * 32768)));
  }
  return out;
}

test('a run plays from its first frame, without a gap, once enough has arrived', () => {
  const ring = new OddballRing();
  ring.receive({ reset: 1 }, RATE);
  ring.receive({ rate: RATE, samples: frames(1, 480) }, RATE);
  // A browser taking 1024 frames at once, with 480 sent so far.
  assert.deepEqual(new Set(take(ring, 8)), new Set([0]), 'nothing plays before the start');
  assert.equal(ring.underruns, 0);
  assert.equal(ring.read, 0);
  ring.receive({ rate: RATE, samples: frames(481, 2000) }, RATE);
  const played = take(ring, 8);
  assert.deepEqual(played.slice(0, 4), [1, 2, 3, 4], 'the run begins with its first frame');
  assert.deepEqual(played.slice(-2), [1023, 1024]);
  assert.equal(ring.underruns, 0);
  assert.equal(ring.read, 1024);
});

test('a ring that runs dry after the start plays silence and counts it', () => {
  const ring = new OddballRing();
  ring.receive({ reset: 2 }, RATE);
  ring.receive({ rate: RATE, samples: frames(1, 2100) }, RATE);
  const played = take(ring, 20);   // 2560 frames wanted, 2100 there
  assert.equal(played[2099], 2100, 'every frame that arrived is played, the last too');
  assert.ok(played.slice(2100).every((v) => v === 0));
  assert.equal(ring.underruns, 2560 - 2100);
  // A new run waits for its start again.
  ring.receive({ reset: 3 }, RATE);
  ring.receive({ rate: RATE, samples: frames(1, 100) }, RATE);
  take(ring, 4);
  assert.equal(ring.underruns, 0);
  assert.equal(ring.read, 0);
});

// A context whose clock the test sets, noting the buffer sources it starts
// and stops.
function fakeContext() {
  const c = { currentTime: 0, starts: [], stopped: 0 };
  c.createBuffer = (channels, n) => {
    const data = Array.from({ length: channels }, () => new Float32Array(n));
    return { getChannelData: (i) => data[i] };
  };
  c.createBufferSource = () => ({
    connect() {},
    start(when) { c.starts.push(when); },
    stop() { ++c.stopped; },
  });
  return c;
}

test('buffers follow each other on the context\'s clock, and one that comes late leaves a gap counted as silence', () => {
  const c = fakeContext();
  const buffers = new OddballBuffers(c, {});
  buffers.receive({ reset: 1 });
  c.currentTime = 0.5;
  buffers.receive({ rate: RATE, samples: frames(1, 480) });
  buffers.receive({ rate: RATE, samples: frames(481, 480) });
  const first = 0.5 + 2048 / RATE;   // after as long as the ring waits for its start
  assert.deepEqual(c.starts, [first, first + 480 / RATE]);
  assert.equal(buffers.report(first).played, 0);
  let r = buffers.report(first + 600.5 / RATE);
  assert.equal(r.played, 600);
  assert.ok(Math.abs(r.playedSeconds - 600 / RATE) < 1e-9, `${r.playedSeconds} s`);
  assert.equal(r.peak, 960 / 32768, 'the loudest of what has begun to play');
  r = buffers.report(first + 2000 / RATE);
  assert.equal(r.played, 960, 'no more than has arrived');
  assert.equal(r.underruns, 0);
  // The next block arrives after the last has ended: it starts soon after now.
  c.currentTime = 1;
  buffers.receive({ rate: RATE, samples: frames(961, 480) });
  const late = c.starts[2];
  assert.ok(late > 1 && late < 1.05, `the late block starts at ${late} s`);
  r = buffers.report(late + 240.5 / RATE);
  assert.equal(r.played, 1200);
  assert.equal(r.underruns, Math.round((late - (first + 960 / RATE)) * RATE));
  assert.equal(r.received, 1440);
  // A new run stops what is still to play and starts its count again (the
  // report copied out of the script's realm to compare).
  buffers.receive({ reset: 2 });
  assert.equal(c.stopped, 1);
  assert.deepEqual({ ...buffers.report(2) },
    { run: 2, played: 0, playedSeconds: 0, received: 0, dropped: 0, underruns: 0, peak: 0, side: 0 });
  buffers.receive({ rate: RATE, samples: frames(1, 480) });
  assert.equal(c.starts[3], 1 + 2048 / RATE);
});

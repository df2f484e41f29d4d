// The audio output's ring (src/host/web/audio-worklet.js) on its own, with
// no browser: a run begins to play only once enough sound has arrived, so
// that an output taking a large block at once does not play a gap at the
// start; after that, a ring that runs dry plays silence and counts it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const vm = require('node:vm');

const source = fs.readFileSync(path.resolve(__dirname, '../../src/host/web/audio-worklet.js'), 'utf8');
const OddballRing = vm.runInNewContext(`${source}; OddballRing`, {});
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

// The card's sound from the WebAssembly build is the native program's, sample
// for sample, over 1,000 virtual seconds: the page's program run in node
// (build-web/bench/page_program.js, the page's own libraries, SIMD and all)
// prints a 64-bit FNV-1a digest of every 100 s of its sound, and the same
// digests of the native program's WAV of the same run (--headless --key-at
// 1000) must match, span by span.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const site = process.env.ODDBALL_SITE;
const program = process.env.ODDBALL_BIN;
const webProgram = path.join(site || '', '..', 'bench', 'page_program.js');   // beside site/ in the web build

// The spans the program printed: { frames, digest } each, and the whole last.
function spansOf(out) {
  return [...out.matchAll(/^(?:to \d+ s|all): (\d+) frames at \d+\/\d+ Hz, digest ([0-9a-f]{16})$/gm)]
    .map((m) => ({ frames: Number(m[1]), digest: m[2] }));
}

// FNV-1a over bytes, 64 bits kept as two 32-bit halves: the prime is
// 2^40 + 0x1b3, so h * prime = lo * 0x1b3 + (hi * 0x1b3 + (lo << 8)) * 2^32.
function fnv1a64(bytes) {
  let hi = 0xcbf29ce4;
  let lo = 0x84222325;
  for (let i = 0; i < bytes.length; ++i) {
    lo = (lo ^ bytes[i]) >>> 0;
    const low = lo * 0x1b3;   // below 2^41: exact
    hi = (Math.imul(hi, 0x1b3) + (lo << 8) + Math.floor(low / 0x100000000)) >>> 0;
    lo = low >>> 0;
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

// The sample bytes of a WAV file: from its data chunk to the end.
function wavData(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length; at += 8 + bytes.readUInt32LE(at + 4)) {
    if (bytes.toString('latin1', at, at + 4) === 'data') return bytes.subarray(at + 8);
  }
  throw new Error(`no data chunk in ${file}`);
}

test('the WebAssembly build\'s card sounds as the native program\'s, sample for sample, over 1,000 s',
  { timeout: 120000 }, (t) => {
    assert.ok(fs.existsSync(webProgram), `no ${webProgram} (the web build makes it)`);
    const web = spansOf(execFileSync(process.execPath, [webProgram, '--digest', '--seconds', '1000'],
      { encoding: 'utf8', timeout: 60000 }));
    assert.equal(web.length, 11, 'ten spans of 100 s and the whole');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oddball-sound-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    const wav = path.join(dir, 'song.wav');
    execFileSync(program, ['--headless', '--key-at', '1000', '--wav', wav], { timeout: 60000 });
    const data = wavData(wav);
    const whole = web.pop();
    assert.equal(data.length, 4 * whole.frames, 'the native WAV\'s frames');
    let at = 0;
    for (const [i, span] of web.entries()) {
      const end = at + 4 * span.frames;
      assert.equal(fnv1a64(data.subarray(at, end)), span.digest, `the sound from ${100 * i} s to ${100 * (i + 1)} s`);
      at = end;
    }
    assert.equal(fnv1a64(data), whole.digest, 'the whole sound');
  });

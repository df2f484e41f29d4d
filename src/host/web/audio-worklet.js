// The card's line output on the audio thread: interleaved 16-bit stereo blocks
// arrive on the port at the card's rate and wait in a small ring; each render
// quantum reads them at the context's rate (linear steps when the two rates
// differ). The main thread hears back how many frames were played, which is
// the show's master clock, and the loudest sample played.
const RING_FRAMES = 32768;     // about one second at the card's rate
const REPORT_FRAMES = 1024;    // output frames between two reports

class OddballOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = new Float32Array(RING_FRAMES);
    this.right = new Float32Array(RING_FRAMES);
    this.read = 0;        // frames taken from the ring since the start (whole)
    this.write = 0;       // frames put into the ring since the start
    this.phase = 0;       // fraction of a source frame between read and read + 1
    this.step = 1;        // source frames per output frame
    this.received = 0;
    this.dropped = 0;
    this.underruns = 0;
    this.peak = 0;
    this.sinceReport = 0;
    this.run = 0;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(m) {
    if (m.reset !== undefined) {   // a new run: forget the last one's frames
      this.run = m.reset;
      this.read = this.write = this.phase = 0;
      this.received = this.dropped = this.underruns = this.peak = 0;
      return;
    }
    this.step = m.rate / sampleRate;
    const s = m.samples;
    const n = s.length >> 1;
    for (let i = 0; i < n; ++i) {
      const at = (this.write + i) % RING_FRAMES;
      this.left[at] = s[2 * i] / 32768;
      this.right[at] = s[2 * i + 1] / 32768;
    }
    this.write += n;
    this.received += n;
    // A full ring loses its oldest frames; they count as played, so the
    // clock stays with what is heard.
    const over = this.write - this.read - (RING_FRAMES - 1);
    if (over > 0) {
      this.read += over;
      this.dropped += over;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const l = out[0], r = out[1] || out[0];
    let peak = this.peak;
    for (let i = 0; i < l.length; ++i) {
      if (this.write - this.read < 2) {   // nothing to step towards: silence
        l[i] = r[i] = 0;
        if (this.received > 0) ++this.underruns;
        continue;
      }
      const a = this.read % RING_FRAMES, b = (this.read + 1) % RING_FRAMES, f = this.phase;
      const vl = this.left[a] + (this.left[b] - this.left[a]) * f;
      const vr = this.right[a] + (this.right[b] - this.right[a]) * f;
      l[i] = vl;
      r[i] = vr;
      peak = Math.max(peak, Math.abs(vl), Math.abs(vr));
      this.phase += this.step;
      const whole = Math.floor(this.phase);
      this.read += whole;
      this.phase -= whole;
    }
    this.peak = peak;
    this.sinceReport += l.length;
    if (this.sinceReport >= REPORT_FRAMES) {
      this.sinceReport = 0;
      this.port.postMessage({
        run: this.run, played: this.read, received: this.received, dropped: this.dropped,
        underruns: this.underruns, peak: this.peak,
      });
    }
    return true;
  }
}

registerProcessor('oddball-output', OddballOutput);

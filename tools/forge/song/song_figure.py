#!/usr/bin/python3
"""The song's mix as figures and a picture: the spectrum and the short-term
loudness over time of one or more renderings of the song, side by side.

    oddball --headless --key-at 150 --wav new.wav
    tools/forge/song/song_figure.py [--png docs/song.png] [--labels new,old] new.wav [old.wav ...]

Prints, for each file, the figures the song's test checks (loudness, loudness
range of the theme and true peak through libebur128; the shares of the
spectrum, its centroid and the left/right correlation over the first 120 s).
Needs python3-numpy, and python3-matplotlib for --png.
"""
import argparse
import ctypes
import sys
import wave

import numpy as np

FIRST_SECONDS = 120.0
THEME = (27.0, 147.0)


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels)
    return rate, data.astype(np.float64)


class Meter:
    """libebur128 over interleaved doubles, -1..1."""

    MODE_S, MODE_I, MODE_LRA, MODE_TRUE_PEAK = (1 << 1) | 1, (1 << 2) | 1, (1 << 3) | (1 << 1) | 1, (1 << 5) | (1 << 4) | 1

    def __init__(self, rate):
        self.lib = ctypes.CDLL("libebur128.so.1")
        self.lib.ebur128_init.restype = ctypes.c_void_p
        self.rate = rate

    def measure(self, frames, mode):
        lib = self.lib
        st = ctypes.c_void_p(lib.ebur128_init(2, self.rate, mode))
        buf = np.ascontiguousarray(frames / 32768.0)
        lib.ebur128_add_frames_double(st, buf.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), ctypes.c_size_t(len(buf)))
        return st

    def figures(self, frames):
        lib = self.lib
        st = self.measure(frames, self.MODE_I | self.MODE_TRUE_PEAK)
        out = ctypes.c_double()
        lib.ebur128_loudness_global(st, ctypes.byref(out))
        lufs = out.value
        peak = 0.0
        for ch in range(2):
            lib.ebur128_true_peak(st, ch, ctypes.byref(out))
            peak = max(peak, out.value)
        lib.ebur128_destroy(ctypes.byref(st))
        return lufs, 20 * np.log10(peak) if peak > 0 else -200

    def range(self, frames):
        st = self.measure(frames, self.MODE_LRA)
        out = ctypes.c_double()
        self.lib.ebur128_loudness_range(st, ctypes.byref(out))
        self.lib.ebur128_destroy(ctypes.byref(st))
        return out.value

    def short_term(self, frames, step_seconds=0.5):
        """Short-term (3 s) loudness every step, at the end of each window."""
        lib = self.lib
        st = ctypes.c_void_p(lib.ebur128_init(2, self.rate, self.MODE_S))
        buf = np.ascontiguousarray(frames / 32768.0)
        step = int(step_seconds * self.rate)
        times, values = [], []
        out = ctypes.c_double()
        for at in range(0, len(buf) - step + 1, step):
            chunk = np.ascontiguousarray(buf[at:at + step])
            lib.ebur128_add_frames_double(st, chunk.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), ctypes.c_size_t(step))
            if (at + step) / self.rate >= 3.0:
                lib.ebur128_loudness_shortterm(st, ctypes.byref(out))
                times.append((at + step) / self.rate)
                values.append(out.value)
        lib.ebur128_destroy(ctypes.byref(st))
        return np.array(times), np.array(values)


def spectrum(frames, rate, window=8192):
    """Hann-windowed power spectra of 8,192 frames, half overlapping, both sides summed."""
    x = frames - frames.mean(axis=0)
    hann = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(window) / window)
    power = np.zeros(window // 2 + 1)
    for start in range(0, len(x) - window + 1, window // 2):
        seg = x[start:start + window] * hann[:, None]
        power += (np.abs(np.fft.rfft(seg, axis=0)) ** 2).sum(axis=1)
    return np.arange(len(power)) * rate / window, power


def figures(path, meter):
    rate, data = read_wav(path)
    first = data[: int(FIRST_SECONDS * rate)]
    lufs, peak = meter.figures(first)
    lra = meter.range(data[int(THEME[0] * rate): int(THEME[1] * rate)])
    hz, power = spectrum(first, rate)
    hz, power = hz[1:], power[1:]
    total = power.sum()
    corr = np.corrcoef(first[:, 0], first[:, 1])[0, 1]
    return {
        "LUFS": lufs, "dBTP": peak, "LRA": lra,
        "<120Hz%": 100 * power[hz < 120].sum() / total,
        "<60Hz%": 100 * power[hz < 60].sum() / total,
        "2-8kHz%": 100 * power[(hz >= 2000) & (hz < 8000)].sum() / total,
        ">8kHz%": 100 * power[hz >= 8000].sum() / total,
        "centroid": (hz * power).sum() / total,
        "corr": corr,
    }, rate, data


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--png")
    ap.add_argument("--labels", help="comma-separated, one a file")
    ap.add_argument("wavs", nargs="+")
    args = ap.parse_args()
    labels = args.labels.split(",") if args.labels else args.wavs
    meter = None
    runs = []
    for path, label in zip(args.wavs, labels):
        rate, _ = read_wav(path)[0], None
        meter = meter or Meter(rate)
        f, rate, data = figures(path, meter)
        runs.append((label, f, rate, data))
        print(label + ": " + "  ".join(f"{k} {v:.2f}" for k, v in f.items()))
    if not args.png:
        return
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, (spec, loud) = plt.subplots(1, 2, figsize=(12, 4.2), dpi=100)
    for label, f, rate, data in runs:
        first = data[: int(FIRST_SECONDS * rate)]
        hz, power = spectrum(first, rate)
        # In thirds of an octave, as a share of the whole, in dB.
        edges = 20.0 * 2 ** (np.arange(0, 31) / 3)
        bands = [power[(hz >= a) & (hz < b)].sum() for a, b in zip(edges[:-1], edges[1:])]
        bands = 10 * np.log10(np.maximum(np.array(bands) / power[1:].sum(), 1e-12))
        centres = np.sqrt(edges[:-1] * edges[1:])
        spec.semilogx(centres, bands, marker=".", label=f"{label} (centroid {f['centroid']:.0f} Hz)")
        t, st = meter.short_term(data)
        loud.plot(t, st, label=f"{label} ({f['LUFS']:.1f} LUFS, theme range {f['LRA']:.1f} LU)")
    spec.set_xlabel("Hz (third-octave bands)")
    spec.set_ylabel("share of the energy, dB")
    spec.set_title("Spectrum, first 120 s")
    spec.set_ylim(-45, 0)
    spec.grid(True, which="both", alpha=0.3)
    spec.legend(fontsize=8)
    loud.set_xlabel("seconds")
    loud.set_ylabel("short-term loudness, LUFS")
    loud.set_title("Loudness over time (3 s windows)")
    loud.set_ylim(-40, -5)
    loud.grid(True, alpha=0.3)
    loud.legend(fontsize=8, loc="lower right")
    fig.tight_layout()
    fig.savefig(args.png)


if __name__ == "__main__":
    sys.exit(main())

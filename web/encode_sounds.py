#!/usr/bin/env python3
"""Compresses the game's synthesized WAV sounds with Opus for the browser build.

    encode_sounds.py WAV_DIR OUT_DIR ID...            encode, write OUT_DIR/sounds.json
    encode_sounds.py --measure WAV_DIR OUT_DIR ID...  decode each .opus back (opusdec)
                                                      and print its size and fidelity

Stereo clips (the music) and mono clips (the effects) get bitrates of their
own. The manifest sounds.json gives each sound's file, channel count and exact
length in frames at the WAV's rate, so the page can write WAV files of the
original length (and silent stand-ins before a sound is decoded).
The Ogg stream serial is fixed, so the same WAVs always give the same bytes.
"""
import cmath
import json
import math
import os
import subprocess
import sys
import tempfile
import wave
from array import array

# By channel count: music, effects (constrained VBR). The music at 32 kbit/s
# stays within 1.5 dB of its WAV band by band (--measure), as the effects do
# at 24; lower rates smear the effects' attacks and cost the music more.
BITRATE_KBPS = {2: 32, 1: 24}


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"{path}: expected 16-bit PCM")
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        samples = array("h")
        samples.frombytes(w.readframes(frames))
        if sys.byteorder == "big":
            samples.byteswap()
        return channels, rate, frames, samples


def encode(wav_dir, out_dir, ids):
    os.makedirs(out_dir, exist_ok=True)
    manifest = {"sounds": {}}
    for sound_id in ids:
        wav = os.path.join(wav_dir, sound_id + ".wav")
        with wave.open(wav, "rb") as w:
            channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        opus = os.path.join(out_dir, sound_id + ".opus")
        tmp = opus + ".tmp"
        subprocess.run(["opusenc", "--quiet", "--bitrate", str(BITRATE_KBPS[min(channels, 2)]), "--cvbr", "--comp", "10",
                        "--serial", "1", wav, tmp], check=True)
        os.replace(tmp, opus)
        manifest["sounds"][sound_id] = {"file": sound_id + ".opus", "channels": channels, "rate": rate,
                                        "frames": frames, "bytes": os.path.getsize(opus)}
    path = os.path.join(out_dir, "sounds.json")
    with open(path + ".tmp", "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(path + ".tmp", path)


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / max(1, len(samples))) / 32768.0


def fft(values):
    """Radix-2 FFT of a list of complex values (its length a power of two)."""
    n = len(values)
    if n == 1:
        return values
    even, odd = fft(values[0::2]), fft(values[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + t, even[k] - t
    return out


FRAME = 2048
# Third-octave-like bands from 60 Hz to 16 kHz, as FFT bin ranges at 44100 Hz.
EDGES = [60 * 2 ** (i / 3) for i in range(25)]
BANDS = [(max(1, round(lo * FRAME / 44100)), max(2, round(hi * FRAME / 44100))) for lo, hi in zip(EDGES, EDGES[1:])]


def band_levels(samples, channels, start):
    """Band energies (dB) of one Hann-windowed frame of the first channel."""
    frame = [samples[(start + i) * channels] / 32768.0 * (0.5 - 0.5 * math.cos(2 * math.pi * i / FRAME))
             for i in range(FRAME)]
    spectrum = fft([complex(v) for v in frame])
    return [10 * math.log10(sum(abs(spectrum[k]) ** 2 for k in range(lo, max(lo + 1, hi))) + 1e-12)
            for lo, hi in BANDS]


def spectral_difference(a, b, channels, frames, count=24):
    """Mean absolute difference (dB) of the band levels of the two signals,
    over `count` frames spread across the clip, in bands within 40 dB of the
    loudest band of their frame and within 50 dB of the clip's loudest (the
    quieter ones are masked or next to silence)."""
    if frames < FRAME:
        return float("nan")
    levels = []
    for j in range(count):
        start = (frames - FRAME) * j // max(1, count - 1)
        levels.append((band_levels(a, channels, start), band_levels(b, channels, start)))
    loudest = max(max(la) for la, _ in levels)
    diffs = [abs(x - y) for la, lb in levels for x, y in zip(la, lb) if x > max(max(la) - 40, loudest - 50)]
    return sum(diffs) / len(diffs) if diffs else 0.0


def measure(wav_dir, out_dir, ids):
    """Signal-to-noise ratio of each decoded sound against its WAV (the noise
    is the sample-wise difference), the change of its RMS level, and the mean
    difference of its spectrum's band levels (a waveform measure undervalues
    noise-like sounds, whose waveform a perceptual coder does not keep)."""
    total_wav = total_opus = 0
    print(f"{'id':18} {'ch':>2} {'seconds':>7} {'wav B':>8} {'opus B':>7} {'kbps':>5} {'SNR dB':>6} {'RMS dB':>6} {'bands dB':>8}")
    with tempfile.TemporaryDirectory() as tmp:
        for sound_id in ids:
            wav = os.path.join(wav_dir, sound_id + ".wav")
            opus = os.path.join(out_dir, sound_id + ".opus")
            back = os.path.join(tmp, sound_id + ".wav")
            subprocess.run(["opusdec", "--quiet", "--rate", "44100", opus, back], check=True)
            channels, rate, frames, a = read_wav(wav)
            _, _, back_frames, b = read_wav(back)
            n = min(len(a), len(b))
            signal = sum(v * v for v in a[:n])
            noise = sum((x - y) * (x - y) for x, y in zip(a[:n], b[:n]))
            snr = 10 * math.log10(signal / noise) if noise else float("inf")
            level = 20 * math.log10(rms(b) / rms(a)) if rms(a) > 0 else 0.0
            bands = spectral_difference(a, b, channels, min(frames, back_frames))
            wav_bytes, opus_bytes = os.path.getsize(wav), os.path.getsize(opus)
            total_wav += wav_bytes
            total_opus += opus_bytes
            seconds = frames / rate
            print(f"{sound_id:18} {channels:2} {seconds:7.3f} {wav_bytes:8} {opus_bytes:7} "
                  f"{opus_bytes * 8 / seconds / 1000:5.1f} {snr:6.1f} {level:+6.2f} {bands:8.2f}"
                  + ("" if back_frames == frames else f"  (decoded {back_frames} frames of {frames})"))
    print(f"{'all':18}    {'':7} {total_wav:8} {total_opus:7}")


def main(argv):
    measuring = len(argv) > 1 and argv[1] == "--measure"
    args = argv[2:] if measuring else argv[1:]
    if len(args) < 3:
        raise SystemExit(__doc__)
    (measure if measuring else encode)(args[0], args[1], args[2:])


if __name__ == "__main__":
    main(sys.argv)

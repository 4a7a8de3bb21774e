#!/usr/bin/python3
"""Draws the demo's spectrograms on a logarithmic frequency axis marked with notes.

    draw_pictures.py [--small DIR] < LIST

LIST has one line per picture, "stem<TAB>title<TAB>settings" as velmorax_demo prints them:
stem.wav is drawn into stem.png at full size, and with --small also into DIR/NAME.png at the
size the README shows, NAME being the last part of stem.

On a logarithmic axis every octave takes the same height, so a voice an octave or two below the
bass, a fourth below it or a fifth above it stands at the same distance from its note wherever
the note is, and the bass line's sub voices (25 to 80 Hz) get as much room as the chords'
overtones. Low frequencies are resolved with a long window and high ones with a short window,
each where it shows the notes best. Levels are in dB of full scale, the same in every picture,
so that pictures can be compared.
"""
import io
import os
import subprocess
import sys
import textwrap

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

LOWEST_HZ = 20.0
HIGHEST_HZ = 10000.0
SPLIT_HZ = 320.0          # below: the long window; above: the short one
LONG_WINDOW_S = 0.19      # about 5 Hz apart: the sub voices' steps of 2 to 4 Hz still show
SHORT_WINDOW_S = 0.046    # time detail for the chords and the attack
HOP_S = 0.01
FLOOR_DB = -90.0
SMALL_COLOURS = 48        # a palette keeps the committed pictures small
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def read_mono(path):
    """The file's samples mixed to mono, and its sample rate, through sox."""
    rate = int(subprocess.run(["soxi", "-r", path], check=True, capture_output=True,
                              text=True).stdout)
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-c", "1", "-"], check=True,
                         capture_output=True).stdout
    return np.frombuffer(raw, dtype="<f4").astype(np.float64), rate


def spectrogram(samples, rate, window_s):
    """dB of full scale (a full-scale sine reads 0 dB) per frame and frequency bin."""
    size = int(2 ** np.ceil(np.log2(window_s * rate)))
    hop = int(HOP_S * rate)
    window = np.hanning(size)
    padded = np.concatenate([np.zeros(size // 2), samples, np.zeros(size)])
    count = 1 + (len(padded) - size) // hop
    frames = np.lib.stride_tricks.as_strided(
        padded, shape=(count, size), strides=(padded.strides[0] * hop, padded.strides[0]))
    magnitude = np.abs(np.fft.rfft(frames * window, axis=1)) / (window.sum() / 2)
    decibels = 20 * np.log10(np.maximum(magnitude, 1e-12))
    times = np.arange(count) * hop / rate
    freqs = np.fft.rfftfreq(size, 1 / rate)
    return times, freqs, np.maximum(decibels, FLOOR_DB)


def band(axes, samples, rate, window_s, low, high):
    times, freqs, decibels = spectrogram(samples, rate, window_s)
    step = freqs[1]
    keep = (freqs >= low - step) & (freqs <= high + step)  # a bin beyond each edge: no gap
    inside = times <= len(samples) / rate
    times, decibels = times[inside], decibels[inside]
    return axes.pcolormesh(times, freqs[keep], decibels[:, keep].T, shading="gouraud",
                           cmap="magma", vmin=FLOOR_DB, vmax=0.0, rasterized=True)


def note_ticks(axes, small):
    """Every A on the axis with its frequency, a faint line at every C."""
    ticks, labels = [], []
    for midi in range(12, 136):
        hz = 440.0 * 2 ** ((midi - 69) / 12)
        if not LOWEST_HZ <= hz <= HIGHEST_HZ:
            continue
        name = NOTE_NAMES[midi % 12] + str(midi // 12 - 1)
        if name.startswith("A") and "#" not in name:
            ticks.append(hz)
            labels.append(f"{name} {hz:g}" if small else f"{name}  {hz:g} Hz")
        if name.startswith("C") and "#" not in name:
            axes.axhline(hz, color="white", alpha=0.12, linewidth=0.5)
    axes.set_yticks(ticks)
    axes.set_yticklabels(labels)
    axes.yaxis.set_minor_locator(matplotlib.ticker.NullLocator())


def draw(samples, rate, png, title, settings, small):
    high = min(HIGHEST_HZ, rate / 2)
    size = (6.4, 3.6) if small else (12.0, 6.75)
    figure, axes = plt.subplots(figsize=size, dpi=100)
    band(axes, samples, rate, LONG_WINDOW_S, LOWEST_HZ, SPLIT_HZ)
    image = band(axes, samples, rate, SHORT_WINDOW_S, SPLIT_HZ, high)
    axes.set_yscale("log")
    axes.set_ylim(LOWEST_HZ, high)
    axes.set_xlim(0, len(samples) / rate)
    note_ticks(axes, small)
    axes.set_xlabel("seconds")
    if small:
        axes.set_title(title, fontsize=11)
        axes.tick_params(labelsize=8)
    else:
        axes.set_title(title + "\n" + textwrap.fill(settings, 160), fontsize=10)
        figure.colorbar(image, ax=axes, label="dB of full scale", pad=0.01)
    figure.tight_layout()
    if small:
        drawn = io.BytesIO()
        figure.savefig(drawn, format="png")
        picture = Image.open(drawn).convert("RGB")
        picture.quantize(SMALL_COLOURS, dither=Image.Dither.NONE).save(png, optimize=True)
    else:
        figure.savefig(png)
    plt.close(figure)


def main(argv):
    small_dir = argv[argv.index("--small") + 1] if "--small" in argv else None
    if small_dir:
        os.makedirs(small_dir, exist_ok=True)
    for line in sys.stdin:
        stem, title, settings = line.rstrip("\n").split("\t")
        samples, rate = read_mono(stem + ".wav")
        draw(samples, rate, stem + ".png", title, settings, small=False)
        if small_dir:
            name = os.path.basename(stem) + ".png"
            draw(samples, rate, os.path.join(small_dir, name), title, settings, small=True)


if __name__ == "__main__":
    main(sys.argv)

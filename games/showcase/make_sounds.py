#!/usr/bin/env python3
"""Synthesises Gem Rain's sounds into audio/ (standard library only; the music is
encoded to Ogg Vorbis through the system's libsndfile, loaded with ctypes):

  audio/sfx/*.wav         sound effects, 16-bit mono at 22050 Hz
  audio/music/theme.ogg   an eight-second loop, stereo at 44100 Hz

The build packs audio/sfx/ into data-sfx-WAV_22050_MONO.pak and audio/music/ into
data-music-OGG_44100.pak, the sound packages every game on this platform reads.
Run it again after changing a sound: python3 make_sounds.py
"""
import ctypes
import ctypes.util
import math
import os
import random
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SFX_RATE = 22050
MUSIC_RATE = 44100


def write_wav(path, samples, rate=SFX_RATE):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def envelope(t, attack, length):
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / max(1e-6, length - attack)) ** 2


def tone(freq, length, rate=SFX_RATE, attack=0.004, shape="sine", volume=0.6):
    out = []
    phase = 0.0
    for i in range(int(length * rate)):
        t = i / rate
        f = freq(t) if callable(freq) else freq
        phase += 2 * math.pi * f / rate
        if shape == "square":
            v = 0.55 if math.sin(phase) >= 0 else -0.55
        elif shape == "triangle":
            v = 2.0 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase)
        out.append(volume * v * envelope(t, attack, length))
    return out


def mix_into(target, sound, start=0):
    for i, s in enumerate(sound):
        if start + i < len(target):
            target[start + i] += s
        else:
            target.append(s)
    return target


def catch_sound():
    # a bright two-note chime
    a = tone(1318.5, 0.16, volume=0.45)
    b = tone(1975.5, 0.22, volume=0.40)
    return mix_into(mix_into([0.0] * int(0.26 * SFX_RATE), a), b, int(0.05 * SFX_RATE))


def bonus_sound():
    # a rising arpeggio for the rarest gem and for a heart
    out = [0.0] * int(0.42 * SFX_RATE)
    for i, f in enumerate((1046.5, 1318.5, 1568.0, 2093.0)):
        mix_into(out, tone(f, 0.2, shape="triangle", volume=0.45), int(i * 0.06 * SFX_RATE))
    return out


def bomb_sound():
    # a falling thump with noise
    noise = random.Random(7)
    out = []
    length = 0.6
    phase = 0.0
    low = 0.0
    for i in range(int(length * SFX_RATE)):
        t = i / SFX_RATE
        phase += 2 * math.pi * (140.0 * math.exp(-t * 5.0) + 40.0) / SFX_RATE
        low += (noise.uniform(-1.0, 1.0) - low) * 0.25
        out.append((0.7 * math.sin(phase) + 0.6 * low) * envelope(t, 0.003, length))
    return out


def start_sound():
    return tone(lambda t: 300.0 + 900.0 * t / 0.35, 0.35, shape="triangle", volume=0.5)


def over_sound():
    out = [0.0] * int(0.9 * SFX_RATE)
    for i, f in enumerate((784.0, 659.3, 523.3, 392.0)):
        mix_into(out, tone(f, 0.3, shape="square", volume=0.22), int(i * 0.16 * SFX_RATE))
    return out


def select_sound():
    return tone(880.0, 0.07, shape="square", volume=0.25)


# --- music --------------------------------------------------------------------------

BPM = 120
BEAT = 60.0 / BPM
BARS = 4  # four bars of four beats: eight seconds


def note(n):
    """MIDI note number to frequency."""
    return 440.0 * 2 ** ((n - 69) / 12.0)


def music():
    length = int(BARS * 4 * BEAT * MUSIC_RATE)
    left = [0.0] * length
    right = [0.0] * length
    # A minor, F, C, G: the bass plays roots on each beat, the arpeggio eighths
    chords = [(57, [69, 72, 76]), (53, [69, 72, 77]), (48, [67, 72, 76]), (55, [67, 71, 74])]

    def add(channel_gains, sound, start):
        for gain, channel in channel_gains:
            for i, s in enumerate(sound):
                j = start + i
                if j >= length:
                    j -= length  # a tail past the end wraps round, so the loop is seamless
                channel[j] += gain * s

    for bar, (root, triad) in enumerate(chords):
        bar_start = bar * 4 * BEAT
        for beat in range(4):
            start = int((bar_start + beat * BEAT) * MUSIC_RATE)
            bass = tone(note(root - 12), BEAT * 0.9, rate=MUSIC_RATE, shape="triangle", volume=0.38)
            add([(1.0, left), (1.0, right)], bass, start)
        pattern = [0, 1, 2, 1, 0, 1, 2, 3]
        for eighth in range(8):
            start = int((bar_start + eighth * BEAT / 2) * MUSIC_RATE)
            index = pattern[eighth]
            pitch = triad[index] if index < 3 else triad[0] + 12
            lead = tone(note(pitch), BEAT * 0.45, rate=MUSIC_RATE, shape="square", volume=0.07)
            pan = 0.35 if eighth % 2 == 0 else -0.35
            add([(1.0 - pan, left), (1.0 + pan, right)], lead, start)
        # a soft pad of the whole chord under the bar
        pad = [0.0] * int(4 * BEAT * MUSIC_RATE)
        for pitch in triad:
            mix_into(pad, tone(note(pitch - 12), 4 * BEAT, rate=MUSIC_RATE, attack=0.4, volume=0.05))
        add([(1.0, left), (1.0, right)], pad, int(bar_start * MUSIC_RATE))
    # a light hi-hat on the off-beats
    noise = random.Random(3)
    for eighth in range(BARS * 8):
        if eighth % 2 == 1:
            start = int(eighth * BEAT / 2 * MUSIC_RATE)
            hat = [noise.uniform(-1, 1) * 0.06 * math.exp(-i / (0.012 * MUSIC_RATE))
                   for i in range(int(0.05 * MUSIC_RATE))]
            add([(0.8, left), (1.2, right)], hat, start)
    return left, right


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


SF_FORMAT_OGG = 0x200000
SF_FORMAT_VORBIS = 0x0060
SFM_WRITE = 0x20
SFC_SET_VBR_ENCODING_QUALITY = 0x1300


def write_ogg(path, left, right, quality=0.25):
    name = ctypes.util.find_library("sndfile")
    if name is None:
        raise SystemExit("make_sounds: libsndfile is needed to encode the music (apt-get install libsndfile1)")
    lib = ctypes.CDLL(name)
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    lib.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short), ctypes.c_int64]
    lib.sf_writef_short.restype = ctypes.c_int64
    lib.sf_close.argtypes = [ctypes.c_void_p]
    lib.sf_strerror.argtypes = [ctypes.c_void_p]
    lib.sf_strerror.restype = ctypes.c_char_p
    info = SfInfo(0, MUSIC_RATE, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    handle = lib.sf_open(path.encode(), SFM_WRITE, ctypes.byref(info))
    if not handle:
        raise SystemExit("make_sounds: cannot write %s: %s" % (path, lib.sf_strerror(None).decode()))
    q = ctypes.c_double(quality)
    lib.sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, ctypes.byref(q), ctypes.sizeof(q))
    frames = len(left)
    data = (ctypes.c_short * (frames * 2))()
    for i in range(frames):
        data[2 * i] = int(max(-1.0, min(1.0, left[i])) * 30000)
        data[2 * i + 1] = int(max(-1.0, min(1.0, right[i])) * 30000)
    written = lib.sf_writef_short(handle, data, frames)
    lib.sf_close(handle)
    if written != frames:
        raise SystemExit("make_sounds: wrote %d of %d frames to %s" % (written, frames, path))


def main():
    sfx = os.path.join(HERE, "audio", "sfx")
    write_wav(os.path.join(sfx, "catch.wav"), catch_sound())
    write_wav(os.path.join(sfx, "bonus.wav"), bonus_sound())
    write_wav(os.path.join(sfx, "bomb.wav"), bomb_sound())
    write_wav(os.path.join(sfx, "start.wav"), start_sound())
    write_wav(os.path.join(sfx, "over.wav"), over_sound())
    write_wav(os.path.join(sfx, "select.wav"), select_sound())
    left, right = music()
    write_ogg(os.path.join(HERE, "audio", "music", "theme.ogg"), left, right, quality=0.1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Composes previews of the face from resources/skin.bmp and resources/pixelfont.txt the
way the player draws it (background, volume and position fills, lit and pressed
overlays, the level strip in skin colours, display text on the 5-pixel pitch), so the
pictures can be judged without building the player.

    tools/preview_face.py OUT_DIR [--scale N]

Writes face.png (a playing face), compact.png (the 32-pixel strip), font.png (sample
texts in the display window) and skin.png (the whole sheet), each also enlarged as
*_xN.png."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from imaging import Canvas, read_bmp24, write_png  # noqa: E402
from make_resources import read_face_layout  # noqa: E402

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
# The player's face layout, read from its header.
LAYOUT = read_face_layout()
PRESSED = {'play': 'kPlayPressed', 'pause': 'kPausePressed', 'stop': 'kStopPressed', 'prev': 'kPreviousPressed',
           'next': 'kNextPressed'}


def load_font(path):
    """{code point: list of row strings} and the cell height, from the font text file."""
    glyphs, height, current = {}, 0, None
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith(';'):
                continue
            if line.startswith('height '):
                height = int(line.split()[1])
            elif line.startswith('U+'):
                current = int(line.split()[0][2:], 16)
                glyphs[current] = []
            else:
                glyphs[current].append(line)
    return glyphs, height


def copy_rect(dst, dx, dy, src, sx, sy, w, h, black_to=None):
    for y in range(h):
        for x in range(w):
            if not (src.inside(sx + x, sy + y) and dst.inside(dx + x, dy + y)):
                continue
            p = src.get(sx + x, sy + y)
            if black_to is not None and p[:3] == (0, 0, 0):
                p = black_to
            dst.set(dx + x, dy + y, p)


def copy_sheet_part(face, sheet, copy):
    sx, sy, w, h, dx, dy = copy
    copy_rect(face, dx, dy, sheet, sx, sy, w, h)


def draw_text(face, font, text, color=(0, 0, 0)):
    glyphs, _ = font
    n = len(text)
    for i, ch in enumerate(text, start=1):
        rows = glyphs.get(ord(ch), glyphs[ord('?')])
        w = len(rows[0])
        x0 = LAYOUT['kDisplayCentre'] - 3 * n + LAYOUT['kDisplayPitch'] * i - w // 2
        face.draw_bits(x0, LAYOUT['kDisplayWindow'][1], rows, color)


def compose(sheet, font, text='', volume=0, position=None, loop=False, pressed=None,
            levels=(0, 0), width=LAYOUT['kFaceWidth']):
    L = LAYOUT
    face_w, face_h = L['kFaceWidth'], L['kFaceHeight']
    face = Canvas(face_w, face_h)
    copy_rect(face, 0, 0, sheet, 0, 0, face_w, face_h)
    h = volume // 2
    vx, vy, _, vh = L['kVolumeSlot']
    fx, fy, fw, fh = L['kSheetVolumeFill']
    copy_rect(face, vx, vy + vh - h, sheet, fx, fy + fh - h, fw, h)
    if width > L['kCompactWidth']:
        if position is not None:
            px, py = L['kPositionBar'][:2]
            sx, sy, _, sh = L['kSheetPositionFill']
            copy_rect(face, px, py, sheet, sx, sy, position, sh)
        if loop:
            copy_sheet_part(face, sheet, L['kLoopLit'])
        if pressed in PRESSED:
            copy_sheet_part(face, sheet, L[PRESSED[pressed]])
        if text:
            draw_text(face, font, text)
    # The level strip in skin colours, over the meter window.
    mx, my, mw, mh = L['kMeter']
    meter = Canvas(mw, mh)
    copy_rect(meter, 0, 0, sheet, mx, my, mw, mh)
    lh, rh = (lv * mh // L['kMaxLevel'] for lv in levels)
    rh = rh or lh
    white = (255, 255, 255, 255)
    band = L['kBandWidth']
    copy_rect(meter, 0, mh - lh, sheet, L['kSheetLeftBand'], mh - lh, band, lh, black_to=white)
    copy_rect(meter, L['kMeterSeparator'], mh - rh, sheet, L['kSheetRightBand'], mh - rh, band, rh, black_to=white)
    copy_rect(face, mx, my, meter, 0, 0, mw, mh)
    return face.crop(0, 0, width, face_h)


def save(canvas, out_dir, name, scale):
    write_png(canvas, os.path.join(out_dir, f'{name}.png'))
    write_png(canvas.scaled(scale), os.path.join(out_dir, f'{name}_x{scale}.png'))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('out_dir')
    parser.add_argument('--scale', type=int, default=8)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    sheet = read_bmp24(os.path.join(RESOURCES, 'skin.bmp'))
    font = load_font(os.path.join(RESOURCES, 'pixelfont.txt'))

    save(sheet, args.out_dir, 'skin', args.scale)
    save(compose(sheet, font, 'Tavro 2.1', volume=60, position=60, loop=True, pressed='play',
                 levels=(90, 70)),
         args.out_dir, 'face', args.scale)
    save(compose(sheet, font, volume=60, levels=(90, 70), width=LAYOUT['kCompactWidth']), args.out_dir, 'compact',
         args.scale)

    samples = ['Tavro 2.1', '005x012', 'Cargando', '¡Canción', 'Ñandú!', 'ÁÉÍÓÚ¿ñü', 'ºªçÇàèò', 'MWTVXYmw']
    sheet_rows = Canvas(LAYOUT['kFaceWidth'], 16 * len(samples), (239, 232, 239))
    for row, text in enumerate(samples):
        face = compose(sheet, font, text, position=99)
        sheet_rows.paste(face.crop(30, 24, 54, 16), 0, 16 * row)
    save(sheet_rows.crop(0, 0, 54, 16 * len(samples)), args.out_dir, 'font', args.scale)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Draws Tavro's built-in pictures: the skin sheet resources/skin.bmp (159 x 96, 24-bit),
the tray icons resources/tray16.png and tray_frame0..3.png, and the program's icon for
launchers and file managers, one picture as resources/icons/tavro-16.png ... tavro-256.png
and as resources/icons/tavro.svg.

    tools/make_resources.py [--out DIR]

Every coordinate below is a pixel of the sheet, (0, 0) at the top-left; the face
background occupies the sheet's top-left 136 x 58 pixels and the overlays around it are
copied onto the face by the compositor, so each overlay is drawn by the same routine
as the control it covers and lines up with it pixel for pixel."""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from imaging import (Canvas, ellipse, mix, polygon, rounded_rect, union,  # noqa: E402
                     write_bmp24, write_png, SUPERSAMPLE)

# Main colours of the sheet.
PANEL = (239, 232, 239)      # lavender grey field; unlit meter window; gaps of lit meter
WHITE = (255, 255, 255)      # highlights, position window, unused areas
SLATE = (96, 103, 127)       # outlines of the face and the volume slot
GREY = (127, 136, 144)       # dots of the unlit meter, body of the volume fill
BLUE = (0, 63, 112)          # frames of the big buttons
DISPLAY = (240, 240, 239)    # the display window
GREEN_A = (143, 191, 128)    # position segments and lit meter blocks
GREEN_B = (128, 175, 112)
BRIGHT_A = (0, 236, 0)       # lit icons and frames
BRIGHT_B = (0, 206, 0)

# Shades derived from them for bevels and gradients.
PANEL_SHADE = (214, 206, 220)   # lower and right edges of raised areas
PANEL_DEEP = (196, 188, 204)    # inner shadow of sunken areas
FRAME_SOFT = (150, 155, 176)    # upper and left edge of the sunken display
FACE_TOP = WHITE                # button faces run from white at the top ...
FACE_BOTTOM = (224, 219, 233)   # ... to a light lavender at the bottom
RING_SHADE = (190, 187, 207)    # lower-right bevel inside a button frame
ICON_DARK = (16, 20, 34)        # unlit big-button icons
ICON_SMALL = (70, 77, 101)      # unlit small-button icons

SHEET_W, SHEET_H = 159, 96
FACE_W, FACE_H = 136, 58

# Controls of the face background: left, top, width, height.
METER = (3, 3, 19, 52)
VOLUME_SLOT = (25, 4, 4, 50)
BIG_BUTTONS = {'play': (34, 3), 'pause': (59, 3), 'stop': (84, 3)}
BIG = 23
SPLIT = (109, 3, 24, 23)
DISPLAY_WINDOW = (34, 27, 46, 12)
SMALL_BUTTONS = {'expand': (82, 27), 'loop': (95, 27), 'load': (108, 27), 'playlist': (121, 27)}
SMALL = 12
POSITION = (34, 40, 99, 15)
DIVIDER_X = 31  # right edge of the compact window

# Overlays elsewhere on the sheet.
VOLUME_FILL = (136, 0, 4, 50)
METER_LEFT_X, METER_RIGHT_X, METER_BAND_H = 140, 149, 52
POSITION_FILL = (0, 58, 99, 14)
SMALL_LIT = {'expand': (99, 58), 'loop': (111, 58), 'load': (123, 58), 'playlist': (135, 58)}
BIG_PRESSED = {'play': (0, 73), 'pause': (23, 73), 'stop': (46, 73)}
SPLIT_PRESSED = {'prev': (69, 73), 'next': (93, 73)}


def coverage(inside, x, y):
    n = SUPERSAMPLE
    hits = sum(1 for sy in range(n) for sx in range(n)
               if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n))
    return hits / (n * n)


# ---------------------------------------------------------------------------------------
# Meter bands: blocks of 6 rows parted by 2 light rows, the top block 4 rows.

def meter_blocks():
    """(first row, last row) of each lit block, top to bottom, in a 52-row band."""
    blocks = [(0, 3)]
    top = 6
    while top + 5 < METER_BAND_H:
        blocks.append((top, top + 5))
        top += 8
    return blocks


def draw_lit_band(c, x0):
    """A 9-pixel-wide column of green blocks at columns x0..x0+8 (a band's green part):
    each block lighter green, with a darker green bottom row and right column."""
    for first, last in meter_blocks():
        for y in range(first, last + 1):
            for dx in range(9):
                c.set(x0 + dx, y, GREEN_B if y == last or dx == 8 else GREEN_A)


def draw_meter_bands(c):
    c.fill_rect(METER_LEFT_X, 0, 19, METER_BAND_H, PANEL)
    draw_lit_band(c, METER_LEFT_X)
    draw_lit_band(c, METER_RIGHT_X + 1)


def draw_unlit_meter(c):
    """The meter window under the level strip: the field with two columns of small dots
    where the lit blocks go."""
    x0, y0, w, h = METER
    c.fill_rect(x0, y0, w, h, PANEL)
    for band_x in (x0, x0 + 10):
        for first, last in meter_blocks():
            for y in range(first + 1, last + 1, 2):
                for dx in (1, 3, 5, 7):
                    c.set(band_x + dx, y0 + y, GREY)
    # Sunken frame around the window.
    for x in range(x0 - 1, x0 + w + 1):
        c.set(x, y0 - 1, SLATE)
        c.set(x, y0 + h, WHITE)
    for y in range(y0 - 1, y0 + h + 1):
        c.set(x0 - 1, y, SLATE)
        c.set(x0 + w, y, WHITE)
    c.set(x0 + w, y0 - 1, PANEL_SHADE)
    c.set(x0 - 1, y0 + h, PANEL_SHADE)


# ---------------------------------------------------------------------------------------
# Volume slot and its fill.

def draw_volume_slot(c):
    x0, y0, w, h = VOLUME_SLOT
    c.frame_rect(x0, y0, w, h, SLATE)
    for y in range(y0 + 1, y0 + h - 1):
        c.set(x0 + 1, y, PANEL_SHADE)
        c.set(x0 + 2, y, WHITE)
    c.set(x0 + 1, y0 + 1, PANEL_DEEP)
    c.set(x0 + 2, y0 + 1, PANEL_SHADE)
    # Highlight along the lower and right side, so the slot reads as sunk in the panel.
    for y in range(y0, y0 + h + 1):
        c.set(x0 + w, y, WHITE)
    for x in range(x0, x0 + w + 1):
        c.set(x, y0 + h, WHITE)
    # Ticks at every tenth of the range.
    for k in range(1, 10):
        c.set(x0 - 2, y0 + h - 1 - 5 * k, PANEL_DEEP)


def draw_volume_fill(c):
    x0, y0, w, h = VOLUME_FILL
    for y in range(y0, y0 + h):
        c.set(x0, y, SLATE)
        c.set(x0 + 1, y, GREY)
        c.set(x0 + 2, y, GREY)
        c.set(x0 + 3, y, SLATE)
    for x in range(x0, x0 + w):
        c.set(x, y0, SLATE)
        c.set(x, y0 + h - 1, SLATE)


# ---------------------------------------------------------------------------------------
# Buttons.

def draw_button_body(c, x0, y0, w, h, radius, frame, panel=PANEL):
    """A rounded button: frame colour, a one-pixel bevel inside it and a face that runs
    from white to light lavender."""
    outer = rounded_rect(x0, y0, x0 + w, y0 + h, radius)
    ring = rounded_rect(x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1, max(radius - 1, 0))
    face = rounded_rect(x0 + 2, y0 + 2, x0 + w - 2, y0 + h - 2, max(radius - 2, 0))
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            lx, ly = x - x0, y - y0
            col = mix(panel, frame, coverage(outer, x, y))
            lower = ly >= h - 2 or lx >= w - 2
            upper = ly <= 1 or lx <= 1
            ring_col = WHITE if upper and not (ly >= h - 3) else RING_SHADE if lower else WHITE
            col = mix(col, ring_col, coverage(ring, x, y))
            face_col = mix(FACE_TOP, FACE_BOTTOM, ly / (h - 1))
            col = mix(col, face_col, coverage(face, x, y))
            c.set(x, y, col)


def icon_color(lit, t):
    """Colour of an icon at t (0 at its top row, 1 at its bottom row): a dark gradient
    when unlit; when lit the brighter green above and the deeper green below."""
    if lit:
        return BRIGHT_A if t < 0.5 else BRIGHT_B
    return mix((40, 46, 64), ICON_DARK, t)


def paint_icon(c, shape, box, lit):
    x0, y0, x1, y1 = box
    span = max(y1 - y0 - 1, 1)
    c.fill_shape(box, shape, lambda x, y: icon_color(lit, (y - y0) / span))


def big_icon(kind, x0, y0):
    """Shape and bounding box of a big button's icon, for the button at x0, y0."""
    if kind == 'play':
        shape = polygon([(x0 + 8, y0 + 5.5), (x0 + 8, y0 + 17.5), (x0 + 17.5, y0 + 11.5)])
        return shape, (x0 + 7, y0 + 5, x0 + 18, y0 + 18)
    if kind == 'pause':
        shape = union(polygon([(x0 + 7, y0 + 6), (x0 + 10, y0 + 6), (x0 + 10, y0 + 17), (x0 + 7, y0 + 17)]),
                      polygon([(x0 + 13, y0 + 6), (x0 + 16, y0 + 6), (x0 + 16, y0 + 17), (x0 + 13, y0 + 17)]))
        return shape, (x0 + 7, y0 + 6, x0 + 16, y0 + 17)
    shape = polygon([(x0 + 7, y0 + 7), (x0 + 16, y0 + 7), (x0 + 16, y0 + 16), (x0 + 7, y0 + 16)])
    return shape, (x0 + 7, y0 + 7, x0 + 16, y0 + 16)


def draw_big_button(c, x0, y0, kind, lit):
    draw_button_body(c, x0, y0, BIG, BIG, 4.5, BLUE)
    shape, box = big_icon(kind, x0, y0)
    paint_icon(c, shape, box, lit)


# The split button's "next" icon; the "previous" icon is its mirror image, placed
# mirrored through the button's centre, in the lower-left half.
NEXT_ICON = ['#....##',
             '##...##',
             '###..##',
             '####.##',
             '###..##',
             '##...##',
             '#....##']
NEXT_AT = (14, 3)


def paint_bits(c, x0, y0, rows, lit):
    for dy, row in enumerate(rows):
        color = icon_color(lit, dy / max(len(rows) - 1, 1))
        for dx, ch in enumerate(row):
            if ch == '#':
                c.set(x0 + dx, y0 + dy, color)


def draw_split_button(c, x0, y0, lit_half):
    w, h = SPLIT[2], SPLIT[3]
    draw_button_body(c, x0, y0, w, h, 4.5, BLUE)
    # The hatched diagonal from the top-left corner: a solid line on the pixels where
    # x - left = y - top (they belong to the "next" half), crossed every third pixel by
    # a short tick at right angles to it.
    face = rounded_rect(x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1, 3.5)
    marks = [(t, t) for t in range(h)]
    for t in range(0, h, 3):
        marks += [(t + 1, t - 1), (t - 1, t + 1)]
    for lx, ly in marks:
        x, y = x0 + lx, y0 + ly
        if 0 <= lx < w and 0 <= ly < h and coverage(face, x, y) >= 0.75:
            c.set(x, y, BLUE)
    nx, ny = NEXT_AT
    paint_bits(c, x0 + nx, y0 + ny, NEXT_ICON, lit_half == 'next')
    prev = [row[::-1] for row in NEXT_ICON]
    paint_bits(c, x0 + w - nx - len(NEXT_ICON[0]), y0 + h - ny - len(NEXT_ICON),
               prev, lit_half == 'prev')


SMALL_ICONS = {
    'expand': (3, 4, ['.#....',
                      '#.#...',
                      '...#.#',
                      '....#.']),
    'loop': (3, 3, ['##..##',
                    '#....#',
                    '#....#',
                    '#....#',
                    '#....#',
                    '##..##']),
    'load': (3, 3, ['..##..',
                    '.####.',
                    '######',
                    '......',
                    '######']),
    'playlist': (3, 3, ['#.####',
                        '......',
                        '#.####',
                        '......',
                        '#.####']),
}


def draw_small_button(c, x0, y0, kind, lit):
    draw_button_body(c, x0, y0, SMALL, SMALL, 1.6, BRIGHT_B if lit else SLATE)
    dx, dy, rows = SMALL_ICONS[kind]
    c.draw_bits(x0 + dx, y0 + dy, rows, BRIGHT_B if lit else ICON_SMALL)


# ---------------------------------------------------------------------------------------
# Display and position windows.

def draw_display(c):
    x0, y0, w, h = DISPLAY_WINDOW
    c.fill_rect(x0, y0, w, h, DISPLAY)
    # Sunken: dark above and left, light below and right, just outside the window.
    # The upper edge is softer than an outline: it lies right under the big buttons.
    for x in range(x0 - 1, x0 + w + 1):
        c.set(x, y0 - 1, FRAME_SOFT)
        c.set(x, y0 + h, WHITE)
    for y in range(y0 - 1, y0 + h + 1):
        c.set(x0 - 1, y, FRAME_SOFT)
        c.set(x0 + w, y, WHITE)
    c.set(x0 + w, y0 - 1, PANEL_SHADE)
    c.set(x0 - 1, y0 + h, PANEL_SHADE)


def draw_position_window(c, x0, y0, w, h, filled):
    """The position window's frame and field; filled draws the green segments (the
    fill strip is this picture, cut to its first 14 rows)."""
    c.frame_rect(x0, y0, w, h, SLATE)
    c.fill_rect(x0 + 1, y0 + 1, w - 2, h - 2, WHITE)
    if not filled:
        return
    for sx in range(x0 + 2, x0 + w - 3, 4):
        for y in range(y0 + 2, y0 + 13):
            for dx in range(3):
                # Lighter green above, darker below and down the right edge.
                c.set(sx + dx, y, GREEN_A if y < y0 + 7 and dx < 2 else GREEN_B)


# ---------------------------------------------------------------------------------------
# The sheet.

def draw_face(c):
    c.fill_rect(0, 0, FACE_W, FACE_H, PANEL)
    # Raised panel: outline, highlight inside its top and left, shade inside its bottom
    # and right; the compact window's right edge is drawn as its own outline.
    c.frame_rect(0, 0, FACE_W, FACE_H, SLATE)
    for x0, x1 in ((1, DIVIDER_X - 1), (DIVIDER_X + 1, FACE_W - 1)):
        for x in range(x0, x1):
            c.set(x, 1, WHITE)
            c.set(x, FACE_H - 2, PANEL_SHADE)
        for y in range(1, FACE_H - 1):
            c.set(x0, y, WHITE)
            c.set(x1 - 1, y, PANEL_SHADE)
        c.set(x1 - 1, 1, PANEL)
        c.set(x0, FACE_H - 2, PANEL)
    for y in range(FACE_H):
        c.set(DIVIDER_X, y, SLATE)

    draw_unlit_meter(c)
    draw_volume_slot(c)
    for kind, (x, y) in BIG_BUTTONS.items():
        draw_big_button(c, x, y, kind, lit=False)
    draw_split_button(c, SPLIT[0], SPLIT[1], lit_half=None)
    draw_display(c)
    for kind, (x, y) in SMALL_BUTTONS.items():
        draw_small_button(c, x, y, kind, lit=False)
    px, py, pw, ph = POSITION
    draw_position_window(c, px, py, pw, ph, filled=False)
    # Highlight below and right of the position window.
    for x in range(px, px + pw + 1):
        c.set(x, py + ph, WHITE)
    for y in range(py, py + ph + 1):
        c.set(px + pw, y, WHITE)


def draw_sheet():
    c = Canvas(SHEET_W, SHEET_H, WHITE)
    draw_face(c)
    draw_volume_fill(c)
    draw_meter_bands(c)

    # Position fill: the window with its segments, drawn where it lies on the face and
    # cut to the 14 rows the compositor copies.
    scratch = Canvas(FACE_W, FACE_H, WHITE)
    draw_position_window(scratch, POSITION[0], POSITION[1], POSITION[2], POSITION[3], filled=True)
    c.paste(scratch.crop(POSITION[0], POSITION[1], POSITION_FILL[2], POSITION_FILL[3]),
            POSITION_FILL[0], POSITION_FILL[1])

    # Lit and pressed images: each control drawn again in its lit state on a copy of the
    # face, then cut out, so that frame and background match the unlit control.
    lit = Canvas(FACE_W, FACE_H, WHITE)
    lit.paste(c.crop(0, 0, FACE_W, FACE_H), 0, 0)
    for kind, (x, y) in SMALL_BUTTONS.items():
        draw_small_button(lit, x, y, kind, lit=True)
        sx, sy = SMALL_LIT[kind]
        c.paste(lit.crop(x, y, SMALL, SMALL), sx, sy)
    for kind, (x, y) in BIG_BUTTONS.items():
        draw_big_button(lit, x, y, kind, lit=True)
        sx, sy = BIG_PRESSED[kind]
        c.paste(lit.crop(x, y, BIG, BIG), sx, sy)
    for half, (sx, sy) in SPLIT_PRESSED.items():
        draw_split_button(lit, SPLIT[0], SPLIT[1], lit_half=half)
        c.paste(lit.crop(SPLIT[0], SPLIT[1], SPLIT[2], SPLIT[3]), sx, sy)
    return c


FACE_LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'player', 'logic', 'face_layout.h')


def read_face_layout(path=FACE_LAYOUT):
    """The numbers of the player's face layout header: `kName = n` as an int and
    `kName{a, b, ...}` of plain numbers as a tuple."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    layout = {name: int(value) for name, value in re.findall(r'constexpr int (k\w+) = (\d+);', text)}
    for name, values in re.findall(r'constexpr \w+ (k\w+)\{([\d, ]+)\};', text):
        layout[name] = tuple(int(v) for v in values.split(','))
    return layout


def check_layout(layout):
    """Checks that the sheet is drawn where the player's layout header reads it."""
    same = [('kSheetWidth', SHEET_W), ('kSheetHeight', SHEET_H), ('kFaceWidth', FACE_W), ('kFaceHeight', FACE_H),
            ('kMeter', METER), ('kVolumeSlot', VOLUME_SLOT), ('kSplitButton', SPLIT),
            ('kDisplayWindow', DISPLAY_WINDOW), ('kPositionBar', POSITION), ('kSheetVolumeFill', VOLUME_FILL),
            ('kSheetPositionFill', POSITION_FILL), ('kSheetLeftBand', METER_LEFT_X),
            ('kSheetRightBand', METER_RIGHT_X), ('kCompactWidth', DIVIDER_X + 1)]
    names = {'play': 'Play', 'pause': 'Pause', 'stop': 'Stop', 'expand': 'Expand', 'loop': 'Loop', 'load': 'Load',
             'playlist': 'PlayList', 'prev': 'Previous', 'next': 'Next'}
    for kind, (x, y) in BIG_BUTTONS.items():
        same.append((f'k{names[kind]}Button', (x, y, BIG, BIG)))
        same.append((f'k{names[kind]}Pressed', BIG_PRESSED[kind] + (BIG, BIG, x, y)))
    for kind, (x, y) in SMALL_BUTTONS.items():
        same.append((f'k{names[kind]}Button', (x, y, SMALL, SMALL)))
        same.append((f'k{names[kind]}Lit', SMALL_LIT[kind] + (SMALL, SMALL, x, y)))
    for half, (sx, sy) in SPLIT_PRESSED.items():
        same.append((f'k{names[half]}Pressed', (sx, sy, SPLIT[2], SPLIT[3], SPLIT[0], SPLIT[1])))
    assert METER_BAND_H == layout['kMeter'][3], 'meter bands and meter differ in height'
    for name, ours in same:
        assert name in layout, f'{name} is not in {FACE_LAYOUT}'
        assert layout[name] == ours, f'{name} is {layout[name]} in the layout header, {ours} here'


def check_sheet(c):
    """Checks the promises the compositor and the level meter rely on; raises
    AssertionError naming the first one broken."""
    assert (c.width, c.height) == (SHEET_W, SHEET_H)
    check_layout(read_face_layout())
    rgb = lambda x, y: c.get(x, y)[:3]  # noqa: E731

    # Main colours where the layout puts them.
    expect = [((23, 30), PANEL, 'panel field'), ((3, 7), PANEL, 'unlit meter field'),
              ((4, 4), GREY, 'meter dot'), ((25, 30), SLATE, 'volume slot outline'),
              ((0, 30), SLATE, 'face outline'), ((45, 3), BLUE, 'play frame'),
              ((120, 25), BLUE, 'split frame'), ((50, 33), DISPLAY, 'display window'),
              ((60, 46), WHITE, 'position window'), ((136, 25), SLATE, 'volume fill edge'),
              ((137, 25), GREY, 'volume fill body'), ((138, 25), GREY, 'volume fill body'), ((141, 10), GREEN_A, 'lit meter block'),
              ((140, 4), PANEL, 'gap between meter blocks'), ((149, 20), PANEL, 'meter separator'),
              ((3, 62), GREEN_A, 'position segment'), ((3, 69), GREEN_B, 'position segment'),
              ((99, 63), BRIGHT_B, 'lit small frame')]
    for (x, y), color, what in expect:
        assert rgb(x, y) == color, f'{what} at {x},{y} is {rgb(x, y)}, not {color}'

    # Whole areas of one main colour, or of the few the layout names for them.
    def only(region, colors, what):
        x0, y0, w, h = region
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                assert rgb(x, y) in colors, f'{what}: {rgb(x, y)} at {x},{y}'

    only(DISPLAY_WINDOW, (DISPLAY,), 'display window')
    only((POSITION[0] + 1, POSITION[1] + 1, POSITION[2] - 2, POSITION[3] - 2), (WHITE,), 'position window')
    only((VOLUME_FILL[0] + 1, VOLUME_FILL[1] + 1, 2, VOLUME_FILL[3] - 2), (GREY,), 'volume fill body')
    only((METER_LEFT_X, 0, 19, METER_BAND_H), (PANEL, GREEN_A, GREEN_B), 'lit meter bands')
    only(METER, (PANEL, GREY), 'unlit meter window')
    only((POSITION_FILL[0] + 1, POSITION_FILL[1] + 1, POSITION_FILL[2] - 2, POSITION_FILL[3] - 1),
         (WHITE, GREEN_A, GREEN_B), 'position fill')

    # The meter turns pure black into white; the lit bands have none.
    for y in range(METER_BAND_H):
        for x in range(METER_LEFT_X, SHEET_W):
            assert rgb(x, y) != (0, 0, 0), f'pure black in the meter bands at {x},{y}'

    # Unused areas are white.
    unused = [(0, 72, SHEET_W, 1), (136, 50, 4, 8), (140, 52, 19, 6), (147, 58, 12, 14),
              (117, 73, 42, 23), (99, 70, 48, 2)]
    for x0, y0, w, h in unused:
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                assert rgb(x, y) == WHITE, f'unused pixel {x},{y} is not white'

    def differences(sx, sy, fx, fy, w, h):
        return [(x, y) for y in range(h) for x in range(w)
                if rgb(sx + x, sy + y) != rgb(fx + x, fy + y)]

    def greenness(p):
        return p[1] - max(p[0], p[2])

    def greenish(p):
        return greenness(p) > 60

    # Pressed big buttons: the unlit button with only its icon recoloured green.
    for kind, (fx, fy) in BIG_BUTTONS.items():
        sx, sy = BIG_PRESSED[kind]
        _, (bx0, by0, bx1, by1) = big_icon(kind, 0, 0)
        for x, y in differences(sx, sy, fx, fy, BIG, BIG):
            assert bx0 <= x < bx1 and by0 <= y < by1, f'pressed {kind} differs off its icon at {x},{y}'
        assert any(greenish(rgb(sx + x, sy + y)) for x, y in differences(sx, sy, fx, fy, BIG, BIG))
    # Pressed split halves: only the lit half's icon differs.
    for half, (sx, sy) in SPLIT_PRESSED.items():
        for x, y in differences(sx, sy, SPLIT[0], SPLIT[1], SPLIT[2], SPLIT[3]):
            assert (x - y >= 0) == (half == 'next'), f'pressed {half} differs in the other half at {x},{y}'
            assert greenish(rgb(sx + x, sy + y)), f'pressed {half} differs at {x},{y} but is not green'
    # Lit small buttons: the same button, frame and icon green.
    for kind, (fx, fy) in SMALL_BUTTONS.items():
        sx, sy = SMALL_LIT[kind]
        diff = differences(sx, sy, fx, fy, SMALL, SMALL)
        assert diff, f'lit {kind} looks unlit'
        for x, y in diff:
            assert greenness(rgb(sx + x, sy + y)) > greenness(rgb(fx + x, fy + y)), \
                f'lit {kind} differs at {x},{y} by more than its green'
    # Position fill: the window's frame where it is not a segment.
    px, py = POSITION[0], POSITION[1]
    for x, y in differences(POSITION_FILL[0], POSITION_FILL[1], px, py, POSITION_FILL[2], POSITION_FILL[3]):
        p = rgb(POSITION_FILL[0] + x, POSITION_FILL[1] + y)
        assert p[1] > p[0] and p[1] > p[2], f'position fill differs from the window at {x},{y}'


# ---------------------------------------------------------------------------------------
# Tray icons: a blue rounded badge with a note (static) or moving equaliser bars.

BADGE_TOP = (34, 112, 178)
BADGE_BOTTOM = (0, 52, 96)


def draw_badge(c, size):
    """A rounded square from a lighter to a darker blue, with a soft highlight along the
    top edge."""
    r = size * 0.22
    inset = size / 32.0
    shape = rounded_rect(inset, inset, size - inset, size - inset, r)
    c.fill_shape((0, 0, size, size), shape,
                 lambda x, y: mix(BADGE_TOP, BADGE_BOTTOM, y / (size - 1)) + (255,))
    inner = rounded_rect(inset + 1, inset + 1, size - inset - 1, size - inset - 1, r - 1)
    for y in range(size // 2):
        for x in range(size):
            edge = coverage(shape, x, y) - coverage(inner, x, y)
            if edge > 0:
                c.blend(x, y, (150, 200, 240, 110), edge * (1 - 2 * y / size))


def draw_note(c, size, color):
    """An eighth note: an oval head, a stem and a curved flag."""
    s = size / 16.0
    head = ellipse(5.6 * s, 11.4 * s, 2.9 * s, 2.15 * s)
    stem = polygon([(7.0 * s, 2.5 * s), (8.5 * s, 2.5 * s), (8.5 * s, 11.2 * s), (7.0 * s, 11.2 * s)])
    flag = polygon([(8.5 * s, 2.5 * s), (10.2 * s, 3.6 * s), (11.8 * s, 5.2 * s), (12.2 * s, 7.4 * s),
                    (11.4 * s, 9.4 * s), (11.2 * s, 7.6 * s), (10.4 * s, 6.2 * s), (8.5 * s, 5.3 * s)])
    c.fill_shape((0, 0, size, size), union(head, stem, flag), color)


# Lit segments of the four equaliser bars in each animation frame.
EQ_FRAMES = [
    (3, 5, 4, 2),
    (5, 3, 6, 4),
    (6, 2, 4, 5),
    (4, 4, 2, 6),
]
EQ_SEGMENTS = 6


def draw_equaliser(c, levels):
    """Four bars of stacked segments on the 32 x 32 badge, green at the bottom turning
    yellow-green at the top; each bar's unlit segments show faintly."""
    floor, pitch = 25, 3
    for i, lit in enumerate(levels):
        x0 = 5 + 6 * i
        for k in range(EQ_SEGMENTS):
            top = floor - pitch * (k + 1) + 1
            if k < lit:
                color = mix((0, 214, 0), (190, 255, 90), k / (EQ_SEGMENTS - 1)) + (255,)
            else:
                color = (120, 180, 255, 45)
            for y in range(top, top + pitch - 1):
                for x in range(x0, x0 + 4):
                    c.blend(x, y, color, 1.0)


def draw_tray_icons(out_dir):
    icon = Canvas(16, 16)
    draw_badge(icon, 16)
    draw_note(icon, 16, (255, 255, 255, 255))
    write_png(icon, os.path.join(out_dir, 'tray16.png'))
    for i, levels in enumerate(EQ_FRAMES):
        frame = Canvas(32, 32)
        draw_badge(frame, 32)
        draw_equaliser(frame, levels)
        write_png(frame, os.path.join(out_dir, f'tray_frame{i}.png'))


# ---------------------------------------------------------------------------------------
# The program's icon: the tray's badge and note as one drawing in a 16 x 16 grid, painted
# at every size launchers ask for and written as SVG from the same numbers.

APP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICON_GRID = 16.0
ICON_BADGE = (0.5, 0.5, 15.5, 15.5, 3.52)   # left, top, right, bottom, corner radius
ICON_RIM = 0.6                             # width of the highlight along the badge's edge
ICON_RIM_COLOR = (150, 200, 240)
ICON_RIM_ALPHA = 110                       # at the top edge, fading out by the middle
ICON_NOTE_HEAD = (5.6, 11.4, 2.9, 2.15)    # centre x, centre y, radius x, radius y
ICON_NOTE_STEM = (7.0, 2.5, 8.5, 11.2)     # left, top, right, bottom
ICON_NOTE_FLAG = ((8.5, 2.5), (10.2, 3.6), (11.8, 5.2), (12.2, 7.4), (11.4, 9.4), (11.2, 7.6),
                  (10.4, 6.2), (8.5, 5.3))
ICON_NOTE_COLOR = (255, 255, 255)


def draw_app_icon(size):
    """The program's icon at size x size pixels."""
    s = size / ICON_GRID
    c = Canvas(size, size)
    x0, y0, x1, y1, r = ICON_BADGE
    badge = rounded_rect(x0 * s, y0 * s, x1 * s, y1 * s, r * s)
    c.fill_shape((0, 0, size, size), badge, lambda x, y: mix(BADGE_TOP, BADGE_BOTTOM, (y + 0.5) / size) + (255,))
    w = ICON_RIM
    inner = rounded_rect((x0 + w) * s, (y0 + w) * s, (x1 - w) * s, (y1 - w) * s, (r - w) * s)
    c.fill_shape((0, 0, size, (size + 1) // 2), lambda px, py: badge(px, py) and not inner(px, py),
                 lambda x, y: ICON_RIM_COLOR + (max(0, round(ICON_RIM_ALPHA * (1 - 2 * (y + 0.5) / size))),))
    hx, hy, hrx, hry = ICON_NOTE_HEAD
    sx0, sy0, sx1, sy1 = ICON_NOTE_STEM
    note = union(ellipse(hx * s, hy * s, hrx * s, hry * s),
                 polygon([(sx0 * s, sy0 * s), (sx1 * s, sy0 * s), (sx1 * s, sy1 * s), (sx0 * s, sy1 * s)]),
                 polygon([(x * s, y * s) for x, y in ICON_NOTE_FLAG]))
    c.fill_shape((0, 0, size, size), note, ICON_NOTE_COLOR + (255,))
    return c


def rounded_rect_path(x0, y0, x1, y1, r):
    return (f'M{x0 + r:g},{y0:g} H{x1 - r:g} A{r:g},{r:g} 0 0 1 {x1:g},{y0 + r:g} V{y1 - r:g} '
            f'A{r:g},{r:g} 0 0 1 {x1 - r:g},{y1:g} H{x0 + r:g} A{r:g},{r:g} 0 0 1 {x0:g},{y1 - r:g} '
            f'V{y0 + r:g} A{r:g},{r:g} 0 0 1 {x0 + r:g},{y0:g} Z')


def app_icon_svg():
    """The same icon as scalable vector graphics."""
    def hexc(rgb):
        return '#%02x%02x%02x' % rgb
    x0, y0, x1, y1, r = ICON_BADGE
    w = ICON_RIM
    hx, hy, hrx, hry = ICON_NOTE_HEAD
    sx0, sy0, sx1, sy1 = ICON_NOTE_STEM
    flag = ' '.join(f'{x:g},{y:g}' for x, y in ICON_NOTE_FLAG)
    g = f'{ICON_GRID:g}'
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 {g} {g}">
  <title>Tavro</title>
  <defs>
    <linearGradient id="badge" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="{g}">
      <stop offset="0" stop-color="{hexc(BADGE_TOP)}"/>
      <stop offset="1" stop-color="{hexc(BADGE_BOTTOM)}"/>
    </linearGradient>
    <linearGradient id="rim" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="{ICON_GRID / 2:g}">
      <stop offset="0" stop-color="{hexc(ICON_RIM_COLOR)}" stop-opacity="{ICON_RIM_ALPHA / 255:.3f}"/>
      <stop offset="1" stop-color="{hexc(ICON_RIM_COLOR)}" stop-opacity="0"/>
    </linearGradient>
  </defs>
  <path fill="url(#badge)" d="{rounded_rect_path(x0, y0, x1, y1, r)}"/>
  <path fill="url(#rim)" fill-rule="evenodd"
        d="{rounded_rect_path(x0, y0, x1, y1, r)} {rounded_rect_path(x0 + w, y0 + w, x1 - w, y1 - w, r - w)}"/>
  <g fill="{hexc(ICON_NOTE_COLOR)}">
    <ellipse cx="{hx:g}" cy="{hy:g}" rx="{hrx:g}" ry="{hry:g}"/>
    <rect x="{sx0:g}" y="{sy0:g}" width="{sx1 - sx0:g}" height="{sy1 - sy0:g}"/>
    <polygon points="{flag}"/>
  </g>
</svg>
"""


def draw_app_icons(out_dir):
    folder = os.path.join(out_dir, 'icons')
    os.makedirs(folder, exist_ok=True)
    for size in APP_ICON_SIZES:
        write_png(draw_app_icon(size), os.path.join(folder, f'tavro-{size}.png'))
    with open(os.path.join(folder, 'tavro.svg'), 'w', encoding='utf-8') as f:
        f.write(app_icon_svg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    parser.add_argument('--out', default=default_out, help='folder to write into')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    sheet = draw_sheet()
    check_sheet(sheet)
    write_bmp24(sheet, os.path.join(args.out, 'skin.bmp'))
    draw_tray_icons(args.out)
    draw_app_icons(args.out)


if __name__ == '__main__':
    main()

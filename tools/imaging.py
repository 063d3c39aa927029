"""A tiny raster canvas for the resource generators: RGBA pixels, supersampled shapes,
and writers for 24-bit Windows BMP and RGBA PNG files, plus a 24-bit BMP reader.
Standard library only, so the generators run on a bare python3."""

import struct
import zlib

SUPERSAMPLE = 4


def mix(a, b, t):
    """Colour a moved towards colour b by t (0..1), per channel, rounded."""
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


class Canvas:
    """width x height RGBA pixels, each channel 0..255; starts transparent black."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        fill = tuple(fill) if len(fill) == 4 else tuple(fill) + (255,)
        self.px = [[fill] * width for _ in range(height)]

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, color):
        if self.inside(x, y):
            self.px[y][x] = tuple(color) if len(color) == 4 else tuple(color) + (255,)

    def blend(self, x, y, color, coverage):
        """Paints color over the pixel with the given coverage (0..1), alpha compositing."""
        if not self.inside(x, y) or coverage <= 0:
            return
        a_src = (color[3] / 255.0 if len(color) == 4 else 1.0) * min(coverage, 1.0)
        r, g, b, a = self.px[y][x]
        a_dst = a / 255.0
        a_out = a_src + a_dst * (1 - a_src)
        if a_out <= 0:
            self.px[y][x] = (0, 0, 0, 0)
            return
        out = []
        for s, d in zip(color[:3], (r, g, b)):
            out.append(int(round((s * a_src + d * a_dst * (1 - a_src)) / a_out)))
        self.px[y][x] = (out[0], out[1], out[2], int(round(a_out * 255)))

    def fill_rect(self, x, y, w, h, color):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, color)

    def frame_rect(self, x, y, w, h, color):
        for xx in range(x, x + w):
            self.set(xx, y, color)
            self.set(xx, y + h - 1, color)
        for yy in range(y, y + h):
            self.set(x, yy, color)
            self.set(x + w - 1, yy, color)

    def draw_bits(self, x, y, rows, color):
        """Draws a little bitmap given as strings of '#' (set) and '.' (clear)."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.set(x + dx, y + dy, color)

    def fill_shape(self, box, inside, color, crisp=False):
        """Paints every pixel of box (x0, y0, x1, y1, ends excluded) by the share of its
        sub-samples for which inside(px, py) holds, px and py in pixel-edge coordinates.
        color is a colour or a function (x, y) -> colour. crisp paints a pixel fully
        when at least half of it is covered, and not at all otherwise."""
        x0, y0, x1, y1 = box
        n = SUPERSAMPLE
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                cov = hits / (n * n)
                if crisp:
                    cov = 1.0 if cov >= 0.5 else 0.0
                c = color(x, y) if callable(color) else color
                self.blend(x, y, c, cov)

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for yy in range(h):
            out.px[yy] = list(self.px[y + yy][x:x + w])
        return out

    def paste(self, src, x, y):
        for yy in range(src.height):
            for xx in range(src.width):
                self.set(x + xx, y + yy, src.px[yy][xx])

    def scaled(self, factor):
        """Nearest-neighbour enlargement."""
        out = Canvas(self.width * factor, self.height * factor)
        for y in range(out.height):
            row = self.px[y // factor]
            out.px[y] = [row[x // factor] for x in range(out.width)]
        return out


def rounded_rect(x0, y0, x1, y1, r):
    """Inside test of a rectangle with edges x0..x1, y0..y1 and corners of radius r."""

    def inside(px, py):
        if px < x0 or px > x1 or py < y0 or py > y1:
            return False
        cx = min(max(px, x0 + r), x1 - r)
        cy = min(max(py, y0 + r), y1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

    return inside


def polygon(points):
    """Even-odd inside test of a polygon given by its corners."""

    def inside(px, py):
        hit = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > py) != (yb > py):
                xc = xa + (py - ya) * (xb - xa) / (yb - ya)
                if px < xc:
                    hit = not hit
        return hit

    return inside


def ellipse(cx, cy, rx, ry):
    return lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0


def union(*shapes):
    return lambda px, py: any(s(px, py) for s in shapes)


def write_bmp24(canvas, path):
    """Writes the canvas as an uncompressed 24-bit bottom-up Windows bitmap; alpha is
    dropped."""
    w, h = canvas.width, canvas.height
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for r, g, b, _ in canvas.px[y]:
            row += bytes((b, g, r))
        row += b'\0' * (stride - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + bytes(data))


def read_bmp24(path):
    """Reads an uncompressed 24-bit Windows bitmap (bottom-up or top-down)."""
    with open(path, 'rb') as f:
        blob = f.read()
    magic, _, _, _, offset = struct.unpack_from('<2sIHHI', blob, 0)
    _, w, h, _, bpp, comp = struct.unpack_from('<IiiHHI', blob, 14)
    if magic != b'BM' or bpp != 24 or comp != 0:
        raise ValueError(f'{path}: not an uncompressed 24-bit bitmap')
    top_down = h < 0
    h = abs(h)
    stride = (w * 3 + 3) & ~3
    canvas = Canvas(w, h)
    for row in range(h):
        y = row if top_down else h - 1 - row
        base = offset + row * stride
        for x in range(w):
            b, g, r = blob[base + 3 * x:base + 3 * x + 3]
            canvas.px[y][x] = (r, g, b, 255)
    return canvas


def write_png(canvas, path):
    """Writes the canvas as an 8-bit RGBA PNG."""

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack('>I', len(payload)) + body + struct.pack('>I', zlib.crc32(body))

    raw = bytearray()
    for row in canvas.px:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    ihdr = struct.pack('>IIBBBBB', canvas.width, canvas.height, 8, 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
                chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))

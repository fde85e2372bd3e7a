"""The pixels of a PNG image as the browsers' screenshots give them: 8 bits
a sample, RGB or RGBA, not interlaced."""
import struct
import zlib


def read_png(data):
    """(width, height, rows): rows of R, G, B bytes, alpha dropped."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG image')
    at, idat = 8, []
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f'PNG of depth {depth}, colour type {colour}, interlace {interlace}')
        elif kind == b'IDAT':
            idat.append(body)
    raw = zlib.decompress(b''.join(idat))
    step = 3 if colour == 2 else 4
    stride = width * step
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prior))
        elif kind:
            for x in range(stride):
                left = line[x - step] if x >= step else 0
                up = prior[x]
                if kind == 1:
                    line[x] = (line[x] + left) & 255
                elif kind == 3:
                    line[x] = (line[x] + (left + up) // 2) & 255
                else:
                    corner = prior[x - step] if x >= step else 0
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                    line[x] = (line[x] + near) & 255
        prior = line
        rgb = line
        if step == 4:
            rgb = bytearray(width * 3)
            for k in range(3):
                rgb[k::3] = line[k::4]
        rows.append(bytes(rgb))
    return width, height, rows

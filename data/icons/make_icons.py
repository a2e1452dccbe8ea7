#!/usr/bin/env python3
"""Draws spooltab's icon: a page of characters, one of them framed in red.

Writes the scalable SVG and one PNG per size into the hicolor layout beside
this script. Each size is laid out on its own whole-pixel grid, so that the
small ones stay sharp; rsvg-convert (librsvg2-bin) turns them into PNG.
With --check, writes into a temporary folder and fails when the committed
files differ from what the script draws.
"""
import filecmp
import os
import subprocess
import sys
import tempfile

APP_ID = "it.spooltab.Spooltab"
SIZES = (16, 24, 32, 48, 64, 128, 256)
SCALABLE_SIZE = 64

PAPER = "#ffffff"
EDGE = "#7a7f87"
FOLD = "#d5d9de"
INK = "#3b4a5a"
PALE_INK = "#9aa6b2"
RED = "#e01b24"

# Which cells of a row hold a character ('#'), a lighter one ('+') or
# nothing ('.'); rows repeat when the page has room for more.
ROWS = ["##+#.###+#",
        "#+##.#+##.",
        "###.##+###",
        "+#.###.#+#",
        "##+#.##.##",
        "#.##+###.#"]
# The framed character: third row, third column.
FRAMED = (2, 2)


def layout(size):
    """Whole-pixel measures of the page for one icon size."""
    pitch = max(2, round(size / 12))          # one character cell
    glyph = max(1, pitch - max(1, pitch // 4))  # the ink inside a cell
    row_pitch = max(3, round(pitch * 1.4))
    left = max(2, round(size * 0.14))
    top = max(1, round(size * 0.06))
    right = size - left
    bottom = size - top
    fold = max(3, round(size * 0.22))
    edge = max(1, round(size / 48))
    inner = max(1, round(size * 0.06))
    return dict(pitch=pitch, glyph=glyph, row_pitch=row_pitch, left=left, top=top,
                right=right, bottom=bottom, fold=fold, edge=edge, inner=inner)


def svg(size):
    m = layout(size)
    left, top, right, bottom, fold, edge = (m[k] for k in ("left", "top", "right", "bottom", "fold", "edge"))
    half = edge / 2
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">',
           f'<title>spooltab</title>']
    # The sheet with its top right corner folded down.
    sheet = (f"M{left + half},{top + half} H{right - fold} L{right - half},{top + fold} "
             f"V{bottom - half} H{left + half} Z")
    out.append(f'<path d="{sheet}" fill="{PAPER}" stroke="{EDGE}" stroke-width="{edge}" stroke-linejoin="round"/>')
    flap = f"M{right - fold},{top + half} V{top + fold} H{right - half} Z"
    out.append(f'<path d="{flap}" fill="{FOLD}" stroke="{EDGE}" stroke-width="{edge}" stroke-linejoin="round"/>')

    pitch, glyph, row_pitch, inner = m["pitch"], m["glyph"], m["row_pitch"], m["inner"]
    x0 = left + edge + inner
    y0 = top + fold + inner
    columns = (right - edge - inner - x0) // pitch
    rows = (bottom - edge - inner - y0 + (row_pitch - glyph)) // row_pitch
    framed_rect = None
    for r in range(rows):
        pattern = ROWS[r % len(ROWS)]
        for c in range(columns):
            kind = pattern[c % len(pattern)]
            x = x0 + c * pitch
            y = y0 + r * row_pitch
            if (r, c) == FRAMED:
                framed_rect = (x, y)
                kind = "#"
            if kind == ".":
                continue
            colour = INK if kind == "#" else PALE_INK
            out.append(f'<rect x="{x}" y="{y}" width="{glyph}" height="{glyph}" fill="{colour}"/>')
    if framed_rect:
        # The red frame around the chosen character, clear of its neighbours' ink.
        x, y = framed_rect
        width = max(1, round(size / 32))
        gap = pitch - glyph
        fx, fy = x - gap + width / 2, y - gap + width / 2
        side = glyph + 2 * gap - width
        out.append(f'<rect x="{fx}" y="{fy}" width="{side}" height="{side}" fill="none" '
                   f'stroke="{RED}" stroke-width="{width}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def write(folder):
    scalable = os.path.join(folder, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, APP_ID + ".svg"), "w", encoding="ascii") as f:
        f.write(svg(SCALABLE_SIZE))
    with tempfile.TemporaryDirectory() as work:
        for size in SIZES:
            source = os.path.join(work, f"{size}.svg")
            with open(source, "w", encoding="ascii") as f:
                f.write(svg(size))
            target = os.path.join(folder, f"{size}x{size}", "apps")
            os.makedirs(target, exist_ok=True)
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                            os.path.join(target, APP_ID + ".png"), source], check=True)


def relative_files(folder):
    found = []
    for base, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(base, f), folder) for f in files if f.endswith((".svg", ".png"))]
    return sorted(found)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if sys.argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as fresh:
            write(fresh)
            expected = relative_files(fresh)
            committed = relative_files(here)
            stale = [f for f in expected if f not in committed or not filecmp.cmp(
                os.path.join(fresh, f), os.path.join(here, f), shallow=False)]
            extra = [f for f in committed if f not in expected]
            if stale or extra:
                print("icons differ from what make_icons.py draws:", *stale, *extra)
                return 1
            print(f"{len(expected)} icon files match make_icons.py")
            return 0
    write(here)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Builds the program's icon font, resources/fonts/font_segoe.ttf, from glyphs.txt.

The font carries the family name "Segoe Fluent Icons" so that the kit finds its glyphs under
the name it asks for on systems that lack that font. Its glyphs are icons of the Fluent UI
System Icons (MIT licence, see resources/fonts/LICENSE-FluentSystemIcons.txt), in the same
design language, one per code point of glyphs.txt.

Needs Debian's python3-fonttools and the icon set, installed by `npm ci` in tools/iconfont
(scripts/build-iconfont.sh does both). A normal build does not run this: the font is committed.

Metrics: the em square is 2048 units, ascent 2048 and descent 0, every glyph 2048 wide, so a
glyph's text cell is the em square and centring a glyph in a rectangle centres the icon's
20-unit design square. The same list and icons always give the same bytes.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.roundingPen import RoundingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib.path import parse_path
from fontTools.ttLib.tables._g_a_s_p import GASP_DOGRAY, GASP_SYMMETRIC_SMOOTHING
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import ttProgram

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_ICONS = os.path.join(HERE, "node_modules", "@fluentui", "svg-icons", "icons")
DEFAULT_MAP = os.path.join(HERE, "glyphs.txt")
DEFAULT_OUTPUT = os.path.join(ROOT, "resources", "fonts", "font_segoe.ttf")

FAMILY = "Segoe Fluent Icons"
EM = 2048
DESIGN = 20.0          # the design square of the icons, in SVG units
MAX_ERROR = 1.0        # font units a quadratic curve may stray from the icon's cubic one
# Fixed, so the same sources give the same font file.
TIMESTAMP = timestampFromString("Wed Jan  1 00:00:00 2025")
SVG_NS = "{http://www.w3.org/2000/svg}"
LINE = re.compile(r"^([0-9A-Fa-f]{4,5})\s+([a-z0-9_]+)((?:\s+[a-z]+)*)\s*$")
OPTIONS = {"center"}


class SourceError(Exception):
    pass


def read_map(path):
    """The (code point, icon name, options) entries of the list, in its order."""
    entries, seen = [], set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = LINE.match(line)
            if not m:
                raise SourceError(f"{path}:{number}: expected 'CODEPOINT icon_name [center]'")
            code = int(m.group(1), 16)
            options = set(m.group(3).split())
            if options - OPTIONS:
                raise SourceError(f"{path}:{number}: unknown option {sorted(options - OPTIONS)}")
            if code in seen:
                raise SourceError(f"{path}:{number}: U+{code:04X} listed twice")
            seen.add(code)
            entries.append((code, m.group(2), options))
    if not entries:
        raise SourceError(f"{path}: no glyphs listed")
    return entries


def read_icon(folder, name):
    """The icon's path data and the size of its square design grid."""
    path = os.path.join(folder, name + ".svg")
    if not os.path.isfile(path):
        raise SourceError(f"{path}: no such icon (run `npm ci` in tools/iconfont)")
    root = ET.parse(path).getroot()
    box = [float(v) for v in root.get("viewBox", "").replace(",", " ").split()]
    if len(box) != 4 or box[0] != 0 or box[1] != 0 or box[2] != box[3] or box[2] > DESIGN:
        raise SourceError(f"{path}: expected a square viewBox of at most {DESIGN:g} units")
    paths = []
    for element in root.iter():
        tag = element.tag.replace(SVG_NS, "")
        if tag == "svg":
            continue
        # The icons are plain filled paths; anything else would be drawn wrongly here.
        if tag != "path" or element.get("transform") or element.get("fill-rule") == "evenodd" \
                or element.get("fill") == "none":
            raise SourceError(f"{path}: unsupported element <{tag}> {dict(element.attrib)}")
        paths.append(element.get("d"))
    if not paths:
        raise SourceError(f"{path}: no path")
    return paths, box[2]


def outline(paths, grid, center):
    """The icon in font units (y up), as a recording of pen calls."""
    scale = EM / DESIGN
    offset = (DESIGN - grid) / 2            # a smaller grid sits in the middle of the square
    # SVG y grows downwards: flip it, the top of the design square at the ascent.
    transform = (scale, 0, 0, -scale, offset * scale, EM - offset * scale)
    recording = RecordingPen()
    pen = TransformPen(recording, transform)
    for d in paths:
        parse_path(d, pen)
    # A fill closes every subpath, also one whose data ends without "z".
    recording.value = [("closePath", ()) if op == "endPath" else (op, args) for op, args in recording.value]
    if center:
        bounds = BoundsPen(None)
        recording.replay(bounds)
        x_min, y_min, x_max, y_max = bounds.bounds
        dx, dy = EM / 2 - (x_min + x_max) / 2, EM / 2 - (y_min + y_max) / 2
        moved = RecordingPen()
        recording.replay(TransformPen(moved, (1, 0, 0, 1, dx, dy)))
        recording = moved
    return recording


def tt_glyph(recording):
    """A TrueType glyph: quadratic curves, integer points, outer contours clockwise."""
    area = AreaPen()
    recording.replay(area)
    pen = TTGlyphPen(None)
    # AreaPen counts anticlockwise contours positive; TrueType's outer contours run clockwise.
    recording.replay(Cu2QuPen(RoundingPen(pen), MAX_ERROR, reverse_direction=area.value > 0))
    return pen.glyph()


def notdef_glyph():
    """The glyph of characters the font lacks: an empty box."""
    pen = TTGlyphPen(None)
    outer, inner = (256, 256, 1792, 1792), (384, 384, 1664, 1664)
    x0, y0, x1, y1 = outer
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0))
    pen.closePath()
    x0, y0, x1, y1 = inner
    pen.moveTo((x0, y0)); pen.lineTo((x1, y0)); pen.lineTo((x1, y1)); pen.lineTo((x0, y1))
    pen.closePath()
    return pen.glyph()


def build(entries, icons):
    order = [".notdef", "space"]
    glyphs = {".notdef": notdef_glyph(), "space": TTGlyphPen(None).glyph()}
    cmap = {0x20: "space"}
    for code, name, options in entries:
        paths, grid = read_icon(icons, name)
        glyph_name = f"uni{code:04X}"
        glyphs[glyph_name] = tt_glyph(outline(paths, grid, "center" in options))
        order.append(glyph_name)
        cmap[code] = glyph_name

    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        metrics[name] = (EM, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=EM, descent=0, lineGap=0)
    fb.setupNameTable({
        "copyright": "Glyphs: Fluent UI System Icons, Copyright (c) 2020 Microsoft Corporation (MIT License)",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY} Regular; Varn's Orbitune Uninstaller icon font 1.000",
        "fullName": FAMILY,
        "version": "Version 1.000",
        "psName": "SegoeFluentIcons-Regular",
        "description": "Icon font of Varn's Orbitune Uninstaller, built from the Fluent UI System Icons.",
        "licenseDescription": "MIT License; the text is in LICENSE-FluentSystemIcons.txt beside the font.",
    }, mac=False)
    fb.setupOS2(
        version=4, usWeightClass=400, usWidthClass=5, fsType=0, achVendID="NONE",
        fsSelection=0x40,                                   # regular
        sTypoAscender=EM, sTypoDescender=0, sTypoLineGap=0,
        usWinAscent=EM, usWinDescent=0,
        ulUnicodeRange1=1, ulUnicodeRange2=1 << (60 - 32),  # Basic Latin (space), Private Use Area
        ulCodePageRange1=1,                                 # Latin 1
        sxHeight=0, sCapHeight=0, usDefaultChar=0, usBreakChar=0x20, usMaxContext=0)
    fb.setupPost(keepGlyphNames=True)
    fb.setupHead(unitsPerEm=EM, created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0,
                 lowestRecPPEM=8)
    # Smoothed and never fitted to the pixel grid at any size: the outlines carry no hints, and a
    # renderer that fitted each glyph on its own would move layered glyphs apart.
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: GASP_DOGRAY | GASP_SYMMETRIC_SMOOTHING}
    fb.font["gasp"] = gasp
    # A control program that only turns on dropout control (for black-and-white drawing at small
    # sizes). Without any program, FreeType (Wine's renderer) treats the font as unhinted and
    # runs its auto-hinter, which snaps the edges of each glyph on its own: the check box
    # outline then lands a pixel away from the fill drawn over it.
    prep = newTable("prep")
    prep.program = ttProgram.Program()
    prep.program.fromAssembly(["PUSHW[ ]", "511", "SCANCTRL[ ]", "PUSHB[ ]", "4", "SCANTYPE[ ]"])
    fb.font["prep"] = prep
    fb.setupMaxp()
    fb.font["maxp"].maxStackElements = 1
    return fb.font


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--map", default=DEFAULT_MAP, help="code point -> icon list (glyphs.txt)")
    parser.add_argument("--icons", default=DEFAULT_ICONS, help="folder of the Fluent icons' SVG files")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="the TrueType file to write")
    args = parser.parse_args()
    try:
        font = build(read_map(args.map), args.icons)
    except SourceError as e:
        print(f"build_iconfont: {e}", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    font.save(args.output, reorderTables=True)
    print(f"{args.output}: {len(font.getGlyphOrder())} glyphs, {os.path.getsize(args.output)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
